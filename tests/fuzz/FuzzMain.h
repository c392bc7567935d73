#pragma once

// The main function of a fuzz target: it hands each input to fuzzOne(). Under AFL++'s compilers
// (persistent mode, shared-memory test cases) one process runs many inputs; AFL++'s classic GCC
// mode (TOLVANE_AFL_CLASSIC) has no persistent mode, and there, as with any other compiler, the
// program runs the file given as its argument (or standard input) once, which also replays a
// finding.

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <unistd.h>

// Runs one input; a fault shows as a crash or an abort.
void fuzzOne(const QByteArray &input);

#if defined(__AFL_FUZZ_TESTCASE_LEN) && !defined(TOLVANE_AFL_CLASSIC)
#define TOLVANE_AFL_PERSISTENT
__AFL_FUZZ_INIT();
#endif

int main(int argc, char **argv)
{
#ifdef TOLVANE_AFL_PERSISTENT
    (void)argc;
    (void)argv;
    __AFL_INIT();
    const unsigned char *buffer = __AFL_FUZZ_TESTCASE_BUF;
    while (__AFL_LOOP(2000)) {
        const int length = __AFL_FUZZ_TESTCASE_LEN;
        fuzzOne(QByteArray(reinterpret_cast<const char *>(buffer), length));
    }
    return 0;
#else
    QFile in;
    const bool opened = argc > 1 ? (in.setFileName(QString::fromLocal8Bit(argv[1])), in.open(QIODevice::ReadOnly))
                                 : in.open(stdin, QIODevice::ReadOnly);
    if (!opened) {
        std::fprintf(stderr, "cannot read the input\n");
        return 2;
    }
    fuzzOne(in.readAll());
    return 0;
#endif
}
