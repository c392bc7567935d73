// Pasted table benchmarks: parsing a large paste with its search keys, one quick-search keystroke,
// building search keys, and one similarity ranking.
#include "core/table/ParsePastedTable.h"
#include "core/table/SearchKey.h"
#include "ExcelSearchTools/Similarity.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <random>

using namespace tolvane;

namespace {

constexpr int kRows = 100000;

const char16_t kSurnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤单";
const char16_t kGiven[] =
    u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏飞建国文斌宇浩凯晨欣怡佳琪子涵梓轩雨桐浩然一诺思远嘉乐长行重和朝正海波玲燕春梅丹晶婷亮健鑫";
const char16_t kPlaces[] =
    u"北京上海广州深圳成都重庆杭州南京武汉西安长沙天津苏州郑州青岛沈阳宁波厦门合肥福州济南大连昆明哈尔滨市区县路街道号楼单元室";
const char16_t *const kDepartments[] = {u"财务部", u"人事部", u"行政部", u"销售部", u"技术部", u"市场部"};

template <size_t N>
QChar pick(const char16_t (&pool)[N], std::mt19937 &rng)
{
    return QChar(pool[std::uniform_int_distribution<size_t>(0, N - 2)(rng)]);
}

QString randomName(std::mt19937 &rng)
{
    QString name;
    name += pick(kSurnames, rng);
    const int given = std::uniform_int_distribution<int>(1, 2)(rng);
    for (int i = 0; i < given; ++i)
        name += pick(kGiven, rng);
    return name;
}

QString digits(std::mt19937 &rng, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(rng));
    return out;
}

// 100,000 rows × 6 columns, about 9.6 MB as UTF-8, with CR LF line breaks as a spreadsheet copies.
// With TOLVANE_BENCH_DUMP=path it is also written to that file as UTF-8, so that
// `/usr/bin/time tolvane-cli paste-table < path` measures the whole command on the same input.
const QString &bigPaste()
{
    static const QString text = [] {
        std::mt19937 rng(20240601);
        QString t = QStringLiteral("姓名\t工号\t部门\t手机\t身份证号\t地址\r\n");
        for (int r = 0; r < kRows; ++r) {
            t += randomName(rng);
            t += QStringLiteral("\tE") + digits(rng, 6) + QChar(u'\t');
            t += QStringView(kDepartments[r % 6]);
            t += QStringLiteral("\t1") + digits(rng, 10) + QChar(u'\t') + digits(rng, 18) + QChar(u'\t');
            for (int i = 0; i < 13; ++i)
                t += pick(kPlaces, rng);
            t += u"\r\n";
        }
        if (qEnvironmentVariableIsSet("TOLVANE_BENCH_DUMP")) {
            QFile f(qEnvironmentVariable("TOLVANE_BENCH_DUMP"));
            if (f.open(QIODevice::WriteOnly))
                f.write(t.toUtf8());
        }
        return t;
    }();
    return text;
}

void BM_ParseWithKeys(benchmark::State &state)
{
    const QString &text = bigPaste();
    for (auto _ : state) {
        PastedTable table = parsePastedTable(text);
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["utf8_MB"] = double(text.toUtf8().size()) / 1e6;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ParseWithKeys)->Unit(benchmark::kMillisecond);

const PastedTable &bigTable()
{
    static const PastedTable table = parsePastedTable(bigPaste());
    return table;
}

// One keystroke of quick search: filter all rows by the query.
void BM_FilterRowsByKey(benchmark::State &state, const char16_t *query)
{
    const PastedTable &table = bigTable();
    size_t hits = 0;
    for (auto _ : state) {
        const std::vector<qsizetype> rows = filterRowsByKey(table, QStringView(query));
        hits = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK_CAPTURE(BM_FilterRowsByKey, z, u"z")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterRowsByKey, zh, u"zh")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterRowsByKey, zhang, u"zhang")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterRowsByKey, zs, u"zs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterRowsByKey, chinese, u"张伟")->Unit(benchmark::kMillisecond);

// The suggestions that go with a keystroke.
void BM_KeySuggestions(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    for (auto _ : state) {
        const QList<KeySuggestion> list = keySuggestions(table, kDefaultKeyColumn, u"zh");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_KeySuggestions)->Unit(benchmark::kMillisecond);

// A whole quick-search keystroke: filter once, suggestions from the same rows.
void BM_QuickSearchKeystroke(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    for (auto _ : state) {
        const std::vector<qsizetype> rows = filterRowsByKey(table, u"zh");
        const QList<KeySuggestion> list = keySuggestions(table, kDefaultKeyColumn, rows);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond);

// 100,000 search keys of names, one buildSearchKey each.
void BM_BuildSearchKeys(benchmark::State &state)
{
    std::mt19937 rng(7);
    std::vector<QString> names;
    for (int i = 0; i < kRows; ++i)
        names.push_back(randomName(rng));
    for (auto _ : state) {
        for (const QString &name : names) {
            QString key = buildSearchKey(name);
            benchmark::DoNotOptimize(key.data());
        }
    }
    state.counters["keys"] = kRows;
}
BENCHMARK(BM_BuildSearchKeys)->Unit(benchmark::kMillisecond);

// One keystroke of similarity search over 100,000 rows, with and without pinyin.
void BM_RankBySimilarity(benchmark::State &state)
{
    const PastedTable &table = bigTable();
    const bool withPinyin = state.range(0) != 0;
    for (auto _ : state) {
        SimilarityRanking r = rankBySimilarity(table, kDefaultKeyColumn,
                                               withPinyin ? QStringView(u"zs") : QStringView(u"张三"), withPinyin);
        benchmark::DoNotOptimize(r.order.data());
    }
}
BENCHMARK(BM_RankBySimilarity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
