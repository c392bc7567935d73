// The records search and categorizer per keystroke: building the owners' search keys once, then
// filtering them and making the suggestions; and reading a large recognition answer.
#include "ElectronicRecords/OcrReply.h"
#include "ElectronicRecords/OcrTextLayout.h"
#include "ElectronicRecords/RecordsSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

QStringList ownerNames(int count)
{
    static const QStringList surnames = {QStringLiteral("张"), QStringLiteral("李"), QStringLiteral("王"),
                                         QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨")};
    static const QStringList given = {QStringLiteral("伟"),   QStringLiteral("芳"),   QStringLiteral("娜"),
                                      QStringLiteral("敏静"), QStringLiteral("建国"), QStringLiteral("子涵")};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << surnames[i % surnames.size()] + given[(i / 6) % given.size()] + QString::number(i);
    return names;
}

void BM_BuildOwnerKeys(benchmark::State &state)
{
    const QStringList names = ownerNames(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedNames::fromNames(names));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildOwnerKeys)->Arg(5000)->Unit(benchmark::kMillisecond);

// One keystroke: the rows to show and the suggestions for the typed text.
void BM_OwnerKeystroke(benchmark::State &state)
{
    const KeyedNames owners = KeyedNames::fromNames(ownerNames(int(state.range(0))));
    const QString typed = QStringLiteral("zj");
    for (auto _ : state) {
        benchmark::DoNotOptimize(owners.filter(typed));
        benchmark::DoNotOptimize(owners.suggestions(typed));
    }
}
BENCHMARK(BM_OwnerKeystroke)->Arg(5000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A full page of recognised text: 400 boxes read and laid out.
void BM_ReadAndLayOutRecognition(benchmark::State &state)
{
    QJsonArray data;
    for (int i = 0; i < 400; ++i) {
        const int y = 20 + i * 12;
        data.append(QJsonObject{
            {"box", QJsonArray{QJsonArray{10, y}, QJsonArray{600, y}, QJsonArray{600, y + 10}, QJsonArray{10, y + 10}}},
            {"score", 0.98},
            {"text", QStringLiteral("第%1行 户口登记 姓名张三 住址北京市海淀区").arg(i)},
            {"end", "\n"}});
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"code", 100}, {"data", data}}).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const OcrReply reply = parseOcrReply(body);
        benchmark::DoNotOptimize(layoutOcrBlocks(reply.boxes, 0.5));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ReadAndLayOutRecognition)->Unit(benchmark::kMicrosecond);

} // namespace
