// Converter benchmarks: a 100,000-row paste to JSON text and to its workbook, and a
// 100,000-object JSON list to tab-separated text and to its workbook (one sheet and cut into
// sheets of 50).
#include "DataConverter/JsonData.h"
#include "DataConverter/JsonToTable.h"
#include "DataConverter/TableToJson.h"
#include "core/table/ParsePastedTable.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tolvane;

namespace {

constexpr int kRows = 100000;

// Appends `count` random decimal digits, each drawn from 0 to 9; a count of 0 gives an empty
// string. Every call advances `rng`, so the order of calls decides the text that comes out.
QString digits(std::mt19937 &rng, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(rng));
    return out;
}

// 100,000 rows × 6 columns as a spreadsheet copies them (CR LF).
const QString &bigPaste()
{
    // Built once, on the first call, by a lambda that runs right away; the fixed seed 7 makes
    // every run produce the same header row plus kRows data rows.
    static const QString text = [] {
        std::mt19937 rng(7);
        // The pool holds 30 characters plus the terminating null, so the distribution over 0 to 29
        // below picks only real characters and never the terminator.
        const char16_t names[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗伟芳娜敏静丽强磊军洋";
        QString t = QStringLiteral("姓名\t工号\t部门\t手机\t身份证号\t备注\r\n");
        for (int r = 0; r < kRows; ++r) {
            for (int i = 0; i < 3; ++i)
                t += QChar(names[std::uniform_int_distribution<int>(0, 29)(rng)]);
            // Row layout: a three-character name, then "E" and 6 digits, a fixed department, then
            // "1" and 10 more digits (11 characters in all), and a tab.
            t += QStringLiteral("\tE") + digits(rng, 6) + QStringLiteral("\t财务部\t1") + digits(rng, 10) + u'\t';
            // An 18-digit field, then a remark whose digits sit between double quotes, so the
            // parser meets quote characters inside a field; each row ends in CR LF.
            t += digits(rng, 18) + QStringLiteral("\t备注\"") + digits(rng, 4) + QStringLiteral("\"\r\n");
        }
        return t;
    }();
    return text;
}

const PastedTable &bigTable()
{
    // Parsed once and cached, so the benchmarks that take it time only the conversion that follows
    // the parse.
    static const PastedTable table = parsePastedTable(bigPaste());
    return table;
}

const QString &bigJson()
{
    // The paste's JSON, cached so that BM_ParseJsonData times the parsing alone.
    static const QString json = tableToJson(bigTable(), true);
    return json;
}

// The same rows as JSON objects with numbers, booleans and nulls mixed in.
const JsonData &bigData()
{
    static const JsonData data = [] {
        std::mt19937 rng(11);
        QString json = QStringLiteral("[");
        for (int r = 0; r < kRows; ++r) {
            // Each object after the first is preceded by a comma (r ? "," : ""). 金额 is a random
            // integer with ".25" appended, for example 1234.25. 在职 is false when r is a multiple
            // of 3. 地址 carries an escaped \t. Traced: r = 0 gives {"序号":0,…,"在职":false…, and r = 1
            // gives ,{"序号":1,…,"在职":true….
            json += QStringLiteral("%1{\"序号\":%2,\"姓名\":\"张三%3\",\"金额\":%4.25,\"在职\":%5,\"备注\":null,"
                                   "\"手机\":\"1%6\",\"地址\":\"北京市 海淀区\\t%7号\"}")
                        .arg(r ? u"," : u"")
                        .arg(r)
                        .arg(r % 97)
                        .arg(std::uniform_int_distribution<int>(0, 99999)(rng))
                        .arg(r % 3 ? u"true" : u"false")
                        .arg(digits(rng, 10))
                        .arg(r % 1000);
        }
        json += u']';
        return *parseJsonData(json);
    }();
    return data;
}

void BM_ParseAndTableToJson(benchmark::State &state)
{
    const QString &paste = bigPaste();
    // The parse sits inside the loop, so each iteration pays for both parsing and conversion;
    // BM_TableToJsonOnly times the conversion alone.
    for (auto _ : state) {
        const PastedTable table = parsePastedTable(paste);
        benchmark::DoNotOptimize(tableToJson(table, true));
    }
}
BENCHMARK(BM_ParseAndTableToJson)->Unit(benchmark::kMillisecond);

void BM_TableToJsonOnly(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tableToJson(table, true));
}
BENCHMARK(BM_TableToJsonOnly)->Unit(benchmark::kMillisecond);

void BM_TableRecords(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tableRecords(table));
}
BENCHMARK(BM_TableRecords)->Unit(benchmark::kMillisecond);

void BM_TableToWorkbook(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(tableToWorkbook(table));
}
BENCHMARK(BM_TableToWorkbook)->Unit(benchmark::kMillisecond);

void BM_ParseJsonData(benchmark::State &state)
{
    const QString &json = bigJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonData(json));
}
BENCHMARK(BM_ParseJsonData)->Unit(benchmark::kMillisecond);

void BM_JsonToTableText(benchmark::State &state)
{
    const JsonData &data = bigData();
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonToTableText(data));
}
BENCHMARK(BM_JsonToTableText)->Unit(benchmark::kMillisecond);

void BM_JsonToWorkbook(benchmark::State &state)
{
    const JsonData &data = bigData();
    // The benchmark argument becomes the limit passed to jsonToWorkbook. It is registered with 0
    // and 50, the one-sheet run and the run cut into sheets of 50.
    const int limit = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonToWorkbook(data, limit));
}
BENCHMARK(BM_JsonToWorkbook)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

// Wide input: one JSON object of 100,000 members, and one pasted row of 100,000 columns whose
// JSON is streamed as the command line prints it. Both must stay linear in the width.
static void BM_WideJsonObject(benchmark::State &state)
{
    // Builds [{"列0":0,"列1":1,…}] with 100,000 members. This happens outside the loop, so the
    // string building is not timed.
    QString json = QStringLiteral("[{");
    for (int i = 0; i < 100000; ++i)
        json += QStringLiteral("%1\"列%2\":%3").arg(i ? u"," : u"").arg(i).arg(i);
    json += QStringLiteral("}]");
    for (auto _ : state) {
        auto data = parseJsonData(json);
        benchmark::DoNotOptimize(jsonToTableText(*data));
        benchmark::DoNotOptimize(jsonRecordSheets(*data, 0));
    }
}
BENCHMARK(BM_WideJsonObject)->Unit(benchmark::kMillisecond);

static void BM_WidePasteToJson(benchmark::State &state)
{
    QString paste;
    // Two rows of 100,000 tab-separated numbers: the first holds 0 to 99,999 and the second
    // 100,000 to 199,999. Each row ends in LF.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 100000; ++i)
            paste += (i ? QStringLiteral("\t") : QString()) + QString::number(row * 100000 + i);
        paste += u'\n';
    }
    for (auto _ : state) {
        const PastedTable table = parsePastedTable(paste);
        qsizetype bytes = 0;
        // The writer's callback only adds up chunk sizes, so the JSON is streamed and never held.
        // `bytes` starts again from 0 in each iteration.
        JsonWriter out([&bytes](QByteArrayView chunk) { bytes += chunk.size(); });
        writeTableJson(out, table, true);
        // Flushed before `bytes` is read, so that any output the writer still holds is counted
        // too.
        out.flush();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WidePasteToJson)->Unit(benchmark::kMillisecond);
