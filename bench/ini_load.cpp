// Loads a lang.ini of about 5 MB (300 profile sections) with IniFile and
// with QSettings in INI format and runs the same lookups on each. Both sides
// do the same work: open, parse, answer every lookup (QSettings parses on
// its first lookup, so only the total compares fairly). The answers of the
// two sides are compared; the median and the worst of the runs are printed
// with the ratio ours/QSettings of the totals.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/IniFile.h"

namespace {

constexpr int kSections = 300;
constexpr int kTabs = 4;
constexpr int kItems = 40;
constexpr int kRuns = 5;

// Pads the number to three digits and adds its remainders by 5 and by 10, so s = 7 gives "ESC007
// V2.7" and every section name is distinct for 0..999.
QString SectionName(int s) {
  return QStringLiteral("ESC%1 V%2.%3").arg(s, 3, 10, QLatin1Char('0')).arg(s % 5).arg(s % 10);
}

// Builds the whole file in memory with CRLF line ends: a common section of 19 cacl keys, then per
// profile section name and demo (0 when s is a multiple of 3), four tab groups and forty items of
// ten keys each, encoded as UTF-8 so the Chinese values are multi-byte.
QByteArray Generate() {
  QString text = QStringLiteral("[common]\r\nlang=1\r\nautoupdate=0\r\n");
  for (int i = 1; i <= 19; ++i) text += QStringLiteral("cacl%1=%2\r\n").arg(i).arg(i * 100);
  text += QStringLiteral("chsTabAbout=关于\r\nengTabAbout=About\r\n\r\n");
  for (int s = 0; s < kSections; ++s) {
    text += u'[' + SectionName(s) + QStringLiteral("]\r\n");
    text += QStringLiteral("name=ESC%1 电调 V%2\r\ndemo=%3\r\n").arg(s).arg(s % 5).arg(s % 3 ? 1 : 0);
    // Tab t lists eight item numbers starting at (t - 1) * 10 + 1, so tab 2 gets "11 12 13 14 15
    // 16 17 18".
    for (int t = 1; t <= kTabs; ++t) {
      text += QStringLiteral(
                  "tab%1_cname=参数页 %1\r\ntab%1_ename=Page %1\r\ntab%1_icon=tab%1.png\r\n"
                  "tab%1_items=%2 %3 %4 %5 %6 %7 %8 %9\r\n")
                  .arg(t)
                  .arg((t - 1) * 10 + 1)
                  .arg((t - 1) * 10 + 2)
                  .arg((t - 1) * 10 + 3)
                  .arg((t - 1) * 10 + 4)
                  .arg((t - 1) * 10 + 5)
                  .arg((t - 1) * 10 + 6)
                  .arg((t - 1) * 10 + 7)
                  .arg((t - 1) * 10 + 8);
    }
    // The link target i % kItems + 1 wraps, so item 40 links back to item 1.
    for (int i = 1; i <= kItems; ++i) {
      text +=
          QStringLiteral(
              "item%1_cname=参数项 %1 启动功率\r\n"
              "item%1_ename=Item %1 Startup Power\r\n"
              "item%1_cvalue=关闭|0-10/0.5|开启\r\n"
              "item%1_evalue=Off|0-10/0.5|On\r\n"
              "item%1_mode=%2\r\n"
              "item%1_address=%3\r\n"
              "item%1_default=%4\r\n"
              "item%1_chelp=设置电机启动时的功率；数值越大启动越猛烈，请根据电机与负载选择合适的数值。\r\n"
              "item%1_ehelp=Sets the power used while the motor starts and a higher value starts harder "
              "so choose it for the motor and its load.\r\n"
              "item%1_link=%5:1:show\r\n")
              .arg(i)
              .arg(i % 12)
              .arg(i * 2)
              .arg(i % 7)
              .arg(i % kItems + 1);
    }
    text += QStringLiteral("\r\n");
  }
  return text.toUtf8();
}

// Keys every run looks up: what a profile load and the language pass read.
struct Probe {
  QString section;
  QString key;
};

// Each section gives 2 + kTabs + 2 * kItems = 86 lookups, so 300 sections and the 19 common keys
// make 25819 per run, all of keys that exist in the file.
QVector<Probe> Probes() {
  QVector<Probe> probes;
  for (int s = 0; s < kSections; ++s) {
    const QString section = SectionName(s);
    probes.append({section, QStringLiteral("name")});
    probes.append({section, QStringLiteral("demo")});
    for (int t = 1; t <= kTabs; ++t) probes.append({section, QStringLiteral("tab%1_cname").arg(t)});
    for (int i = 1; i <= kItems; ++i) {
      probes.append({section, QStringLiteral("item%1_mode").arg(i)});
      probes.append({section, QStringLiteral("item%1_evalue").arg(i)});
    }
  }
  for (int i = 1; i <= 19; ++i) probes.append({QStringLiteral("common"), QStringLiteral("cacl%1").arg(i)});
  return probes;
}

// Takes its own copy to sort; with kRuns = 5 it returns index 2, the true middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const QByteArray bytes = Generate();
  const QVector<Probe> probes = Probes();
  std::printf("lang.ini: %.2f MB, %d profile sections, %lld lookups per run, %d runs\n",
              bytes.size() / 1048576.0, kSections, static_cast<long long>(probes.size()), kRuns);

  std::vector<double> oursLoad, oursTotal, theirsTotal;
  long long mismatches = 0;
  // Each run writes a fresh file, then times our side and QSettings on the same path and probe
  // list.
  for (int run = 0; run < kRuns; ++run) {
    // A new file name each run: QSettings caches parsed files by name.
    const QString path = dir.filePath(QStringLiteral("lang%1.ini").arg(run));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    file.close();

    // Answers are kept and compared only after both timings, so the comparison costs neither side.
    QStringList ourAnswers, theirAnswers;
    ourAnswers.reserve(probes.size());
    theirAnswers.reserve(probes.size());

    QElapsedTimer timer;
    timer.start();
    {
      // The block scope makes the IniFile's destruction part of the total; the load figure is read
      // right after construction, before any lookup.
      const IniFile ini(path);
      oursLoad.push_back(timer.nsecsElapsed() / 1e6);
      for (const Probe& p : probes) ourAnswers.append(ini.readString(p.section, p.key, QString()));
    }
    oursTotal.push_back(timer.nsecsElapsed() / 1e6);

    timer.restart();
    {
      // QSettings takes "section/key" as its path, so the same probe reaches the same value on
      // both sides; its destruction also falls inside the timed total.
      QSettings settings(path, QSettings::IniFormat);
      for (const Probe& p : probes) theirAnswers.append(settings.value(p.section + u'/' + p.key).toString());
    }
    theirsTotal.push_back(timer.nsecsElapsed() / 1e6);

    // Both lists were filled in probe order, so index i on each side answers the same key.
    for (qsizetype i = 0; i < probes.size(); ++i)
      if (ourAnswers[i] != theirAnswers[i]) ++mismatches;
  }

  std::printf("IniFile:   load median %8.2f ms; total median %8.2f ms  worst %8.2f ms\n", Median(oursLoad),
              Median(oursTotal), Worst(oursTotal));
  std::printf("QSettings:                         total median %8.2f ms  worst %8.2f ms\n",
              Median(theirsTotal), Worst(theirsTotal));
  // Two ratios: median over median, and slowest run over slowest run, each held against the 0.35
  // goal.
  std::printf("ratio ours/QSettings of the totals: median %.2f  worst-to-worst %.2f (goal <= 0.35)\n",
              Median(oursTotal) / Median(theirsTotal), Worst(oursTotal) / Worst(theirsTotal));
  std::printf("answers that differ between the two: %lld of %lld\n", mismatches,
              static_cast<long long>(probes.size()) * kRuns);
  // Exit 2 flags differing answers, apart from exit 1 for a missing folder or a failed write; the
  // timings never change the exit code.
  return mismatches == 0 ? 0 : 2;
}
