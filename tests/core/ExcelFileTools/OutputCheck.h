#pragma once

#include "core/xlsx/SchemaCheck.h"
#include "core/ExcelFileTools/PackageCheck.h"

#include <gtest/gtest.h>

namespace tolvane::test {

// Fails the running test when a produced workbook is not schema-valid or not consistent.
inline void expectSoundPackage(const QByteArray &bytes, const QString &what)
{
    const QStringList faults = packageFaults(bytes);
    EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << ": " << faults.join(u"; ").toStdString();
    if (auto errors = schemaErrors(bytes))
        EXPECT_TRUE(errors->isEmpty()) << what.toStdString() << ": " << errors->join(u"\n").left(2000).toStdString();
    else if (qEnvironmentVariableIsSet("TOLVANE_TEST_STRICT"))
        ADD_FAILURE()
            << "xmllint, xsltproc or the schemas are missing (scripts/setup and tests/data must provide them)";
}

} // namespace tolvane::test
