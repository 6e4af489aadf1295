// Recorder files and the recorder page.
#include "tools/Recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <stdexcept>

#include "app/IniFile.h"
#include "app/RegularFile.h"
#include "tools/RecorderPage.h"
#include "tools/ToolWindow.h"

namespace {

// Feeds the bytes to an in-memory IniFile and hands it to ReadRecorder, so the file checks of a
// real load play no part here.
RecorderData read(const QByteArray& text) {
  IniFile ini;
  ini.loadFromBytes(text);
  return ReadRecorder(ini);
}

// Grid rows count from 1 and row 0 holds no sample, so row r reads samples[r - 1]; at() throws
// std::out_of_range for a row outside the samples.
QStringList row(const RecorderData& d, int r) {
  return RecorderRowTexts(r, d.samples.at(static_cast<size_t>(r - 1)));
}

// count=3 gives three rows: the empty row 0 and samples 1 and 2. Sample 2 has no keys, so every
// value reads zero, and voltage and current always show two decimals.
TEST(RecorderFile, SamplesAreReformattedAndMissingOnesReadZero) {
  const RecorderData d = read("[setup]\ncount=3\nrpm1=1200\nvoltage1=11.1\ncurrent1=2.5\n");
  ASSERT_EQ(d.rowCount, 3);
  EXPECT_EQ(row(d, 1), QStringList({"1", "1200", "11.10", "2.50"}));
  EXPECT_EQ(row(d, 2), QStringList({"2", "0", "0.00", "0.00"}));
}

TEST(RecorderFile, UnreadableValuesReadAsTheirDefaults) {
  // The section and key names differ only in case and still match, and the count may be hex: 0x06
  // gives six rows, so current5 belongs to the last sample.
  const RecorderData d = read(
      "[Setup]\nCOUNT=0x06\n"
      "rpm1=1200.5\nrpm2=0x10\nrpm3=abc\nrpm4=-7\n"
      "voltage1=abc\nvoltage2=1e50\nvoltage3=12,5\nvoltage4=1.005\n"
      "current1=nan\ncurrent5=3.999\n");
  ASSERT_EQ(d.rowCount, 6);
  EXPECT_EQ(row(d, 1), QStringList({"1", "0", "0.00", "0.00"}));   // decimals are no RPM
  EXPECT_EQ(row(d, 2), QStringList({"2", "16", "0.00", "0.00"}));  // beyond a single is no voltage
  EXPECT_EQ(row(d, 3), QStringList({"3", "0", "0.00", "0.00"}));
  EXPECT_EQ(row(d, 4), QStringList({"4", "-7", "1.00", "0.00"}));  // 1.005 as a single lies below the half
  EXPECT_EQ(row(d, 5), QStringList({"5", "0", "0.00", "4.00"}));
}

// No count, an unreadable, zero or negative count, and an empty file all leave only row 0. A count
// past the limit is cut to kRecorderMaxRows rather than refused.
TEST(RecorderFile, CountIsKeptInItsRange) {
  const struct {
    const char* file;
    int rows;
  } cases[] = {
      {"[setup]\nrpm1=5\n", 1},  // no count: only the empty row 0
      {"[setup]\ncount=abc\n", 1},   {"[setup]\ncount=0\n", 1},
      {"[setup]\ncount=-5\n", 1},    {"[setup]\ncount=2000000000\n", kRecorderMaxRows},
      {"[setup]\ncount=0x0A\n", 10}, {"", 1},
  };
  for (const auto& c : cases) {
    const RecorderData d = read(c.file);
    EXPECT_EQ(d.rowCount, c.rows) << c.file;
    // The samples always number one fewer than the rows, because row 0 has none.
    EXPECT_EQ(d.samples.size(), static_cast<size_t>(c.rows - 1)) << c.file;
  }
}

// The statistics are kept as text: blanks around a value go ("12.60"), but nothing is rounded or
// checked ("12.3456", "1.5 A"), and an absent key reads "". The first index picks rpm, voltage or
// current, and the second picks avg, max or min.
TEST(RecorderFile, StatisticsStayAsStored) {
  const RecorderData d = read(
      "[setup]\nrpmavg=12000\nrpmmax=15000\nrpmmin=0\nvoltageavg=12.3456\nvoltagemax= 12.60 \n"
      "currentmin=1.5 A\n");
  EXPECT_EQ(d.stats[0][0], "12000");
  EXPECT_EQ(d.stats[0][1], "15000");
  EXPECT_EQ(d.stats[0][2], "0");
  EXPECT_EQ(d.stats[1][0], "12.3456");
  EXPECT_EQ(d.stats[1][1], "12.60");
  EXPECT_EQ(d.stats[1][2], "");
  EXPECT_EQ(d.stats[2][2], "1.5 A");
}

class RecorderPageTest : public ToolWindowTest {
 protected:
  // Uses EXPECT rather than ASSERT, so the path is still returned if the open fails; the file is
  // closed when f leaves scope, before any load reads it.
  QString writeFile(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // A cell that was never filled has no item and reads as "", so untouched cells compare equal to
  // empty text.
  QString cell(QTableWidget* grid, int r, int c) const {
    const QTableWidgetItem* item = grid->item(r, c);
    return item ? item->text() : QString();
  }
  QStringList gridRow(int r) const {
    QStringList cells;
    for (int c = 0; c < 4; ++c) cells << cell(w->Recorder()->StringGrid1, r, c);
    return cells;
  }
  // Queues the path in prompts.files before the click, so the open prompt answers with it.
  void load(const QString& path) {
    prompts.files.push_back(path);
    w->Recorder()->btnLoadClick();
  }
};

TEST_F(RecorderPageTest, PageBeforeAnythingIsLoaded) {
  open();
  EXPECT_EQ(w->Recorder()->StringGrid1->rowCount(), 100);
  EXPECT_EQ(w->Recorder()->TabControl1->currentWidget(), w->Recorder()->TabItem2);  // the chart first
  EXPECT_TRUE(w->Recorder()->btnLoad->isEnabled());
  for (QPushButton* b : {w->Recorder()->btnStart, w->Recorder()->btnSave, w->Recorder()->btnPrint})
    EXPECT_FALSE(b->isEnabled());
  // No path is queued, so the prompt is answered as cancelled: it is counted once and the 100 rows
  // stay.
  w->Recorder()->btnLoad->click();  // cancelled: nothing changes
  EXPECT_EQ(prompts.count("open"), 1);
  EXPECT_EQ(w->Recorder()->StringGrid1->rowCount(), 100);
}

TEST_F(RecorderPageTest, LoadingASecondFileReplacesTheFirst) {
  open();
  // Sets a live field beforehand, so the end of the test can show that loading files leaves it
  // alone.
  w->Recorder()->Stats.rpmMax = 123;
  // The first file starts with a UTF-8 byte order mark and uses CRLF line ends, and it must still
  // load. In StringGrid2, rows 1 to 3 are rpm, voltage and current, and columns 1 to 3 are avg,
  // max and min.
  const QString first =
      writeFile("run1.txt",
                "\xEF\xBB\xBF[setup]\r\ncount=4\r\nrpm1=1200\r\nvoltage1=11.1\r\ncurrent1=2.5\r\n"
                "rpm2=2400\r\nvoltage2=11.05\r\ncurrent2=5.25\r\nrpm3=3600\r\n"
                "rpmavg=2400\r\nrpmmax=3600\r\nvoltagemin=11.05\r\ncurrentmax=5.25\r\n");
  const QString second =
      writeFile("run2.txt", "[setup]\ncount=2\nrpm1=900\nvoltage1=7.4\ncurrent1=1\nrpmavg=900\n");
  load(first);
  ASSERT_EQ(w->Recorder()->StringGrid1->rowCount(), 4);
  EXPECT_EQ(gridRow(0), QStringList({"", "", "", ""}));
  EXPECT_EQ(gridRow(1), QStringList({"1", "1200", "11.10", "2.50"}));
  EXPECT_EQ(gridRow(2), QStringList({"2", "2400", "11.05", "5.25"}));
  EXPECT_EQ(gridRow(3), QStringList({"3", "3600", "0.00", "0.00"}));
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 1), "2400");
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 2), "3600");
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 2, 3), "11.05");
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 3, 2), "5.25");
  load(second);
  ASSERT_EQ(w->Recorder()->StringGrid1->rowCount(), 2);
  EXPECT_EQ(gridRow(1), QStringList({"1", "900", "7.40", "1.00"}));
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 1), "900");
  // Statistics the second file lacks are emptied.
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 2), "");
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 2, 3), "");
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 0, 1), "");
  // The live recording's fields are not the file's.
  EXPECT_EQ(w->Recorder()->Stats.rpmMax, 123);
  // A missing file reads as empty: only row 0 is left.
  load(dir.filePath("gone.txt"));
  EXPECT_EQ(w->Recorder()->StringGrid1->rowCount(), 1);
  EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 1), "");
}

TEST_F(RecorderPageTest, UnreadableFileKeepsTheGridsAndSaysWhyInTheWindowsLanguage) {
  open();
  // Loads this file first, so every refused file below can be checked against what it leaves: two
  // rows and one sample of 900 rpm.
  load(writeFile("run.txt", "[setup]\ncount=2\nrpm1=900\nrpmavg=900\n"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600), 0);
  {
    // Sparse: a size past the limit without the disk space.
    QFile huge(dir.filePath("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // A sparse file one byte past kPickedFileMaxBytes: 67108865 bytes, which the message shows as
    // 64.0 MiB.
    ASSERT_TRUE(huge.resize(kPickedFileMaxBytes + 1));
  }
  const QString run = QStringLiteral("[setup]\r\ncount=3\r\nrpm1=1200\r\n");
  // A little-endian byte order mark followed by the QString's raw UTF-16 code units in host byte
  // order.
  const QByteArray utf16 =
      QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(run.utf16()), run.size() * 2);
  const struct {
    QString path;
    const char* chinese;
    const char* english;
  } rows[] = {
      // Bytes that are no text are no recording without samples.
      {writeFile("empty.txt", ""), "文件是空的", "the file is empty"},
      {writeFile("binary.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)),
       "文件不是文本（第 8 字节是 NUL 字节）", "the file is not text (byte 8 is a NUL byte)"},
      {writeFile("utf16.txt", utf16), "这是 UTF-16 文本，只能读取 UTF-8 文本",
       "the file is UTF-16 text; only UTF-8 text is read"},
      {dir.filePath("folder.txt"), "这是一个文件夹，不是文件", "it is a folder, not a file"},
      // Neither waits for a writer nor reads without end.
      {dir.filePath("fifo.txt"), "这是一个命名管道（FIFO），不是文件",
       "it is a named pipe (FIFO), not a file"},
      {QStringLiteral("/dev/zero"), "这是一个设备，不是文件", "it is a device, not a file"},
      // Refused with its size before anything is read.
      {dir.filePath("huge.txt"), "文件大小为 64.0 MiB（67108865 字节），超过 64 MiB 的文件不予读取",
       "it holds 64.0 MiB (67108865 bytes); files over 64 MiB are not read"},
  };
  // Each refusal is checked in both menu languages, because triggering the action switches the
  // language of the message.
  for (QAction* language : {w->Chinese1, w->English1}) {
    language->trigger();
    const bool chinese = language == w->Chinese1;
    for (const auto& r : rows) {
      SCOPED_TRACE(r.path.toStdString() + (chinese ? " in Chinese" : " in English"));
      prompts.files.push_back(r.path);
      try {
        // btnLoadClick is called directly rather than through a button click, so the
        // std::runtime_error reaches the catch below.
        w->Recorder()->btnLoadClick();
        ADD_FAILURE() << "loaded";
      } catch (const std::runtime_error& e) {
        const QString path = QDir::toNativeSeparators(r.path);
        const QString said =
            chinese ? QString::fromUtf8("无法读取文件“%1”：%2").arg(path, QString::fromUtf8(r.chinese))
                    : QStringLiteral("Cannot read file \"%1\": %2").arg(path, r.english);
        EXPECT_EQ(e.what(), said.toStdString());
      }
      // A refused file leaves both grids exactly as run.txt filled them.
      EXPECT_EQ(w->Recorder()->StringGrid1->rowCount(), 2);
      EXPECT_EQ(gridRow(1), QStringList({"1", "900", "0.00", "0.00"}));
      EXPECT_EQ(cell(w->Recorder()->StringGrid2, 1, 1), "900");
    }
  }
}

TEST_F(RecorderPageTest, ShippedSampleLoads) {
  open();
  // ESCDESK_DATA_DIR is given by the build. The sample must fill more than ten rows and all nine
  // statistics cells.
  load(QStringLiteral(ESCDESK_DATA_DIR "/recorder_sample.txt"));
  EXPECT_GT(w->Recorder()->StringGrid1->rowCount(), 10);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r)
      EXPECT_FALSE(cell(w->Recorder()->StringGrid2, r, c).isEmpty()) << r << "," << c;
}

}  // namespace
