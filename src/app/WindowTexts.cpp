/*
 * Holds the tables that link lang.ini keys to window controls with their built-in Chinese and
 * English defaults, and turns the problem records of file checks, ini reading, saving and
 * data-folder setup into sentences. Every sentence goes through a PairText, which reads a
 * "chs"/"eng" key from [common] of an IniFile, or returns the built-in default when no IniFile is
 * given. Numbered markers in those texts are filled by FillIn, so a lang.ini wording may reorder
 * or leave out values. The sentence builders call one another: save and data-folder texts embed
 * system-error and ini-problem texts, which embed file-refusal texts. The last three functions
 * wrap the RegularFile checks and give their problem in the built-in English words, for logging.
 */
#include "app/WindowTexts.h"

#include <QDir>
#include <QLocale>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "app/DataFolder.h"
#include "app/IniFile.h"
#include "app/RegularFile.h"

// Built once on first call as a function-local static and returned by reference, so callers may
// keep the reference. Control names are distinct, but a base may serve two controls (Upgrade,
// Info, Controller, Hardware, Firmware, UpgradeFirmware and Version each name two), so both get
// the same lang.ini text.
const std::vector<WindowTextPair>& WindowTextPairs() {
  static const std::vector<WindowTextPair> pairs = {
      {"TabAbout", "tabLabel1", "关于", "About"},
      {"TabFirmware", "tabLabel8", "固件更新", "Firmware Upgrade"},
      {"TabData", "tabLabel9", "数据记录", "Data Recorder"},
      {"TabCale", "tabLabel10", "速度计算", "Speed Calculator"},
      {"StateGroup", "GroupBox1", "连接状态", "Connection State"},
      {"Busy", "Label2", "工作指示", "Busy"},
      {"SettingGroup", "GroupBox2", "设置电调", "Setting To ESC"},
      {"Update", "btnUpdate", "参数写入电调", "Write ESC"},
      {"Default", "btnDefault", "恢复出厂设置", "Default"},
      {"UpdateHelp", "Label9", "参数写入电调", "Write ESC"},
      {"DefaultHelp", "Label10", "恢复出厂设置", "Default"},
      {"Upgrade", "btnUpgrade", "升级", "Upgrade"},
      {"Upgrade", "btnUpgrade2", "升级", "Upgrade"},
      {"Info", "Label3", "状态信息", "Info"},
      {"Info", "lbLabel3", "状态信息", "Info"},
      {"Controller", "Label4", "连接器件类型", "Controller"},
      {"Controller", "lbLabel4", "连接器件类型", "Controller"},
      {"Hardware", "Label5", "硬件版本", "Hardware Version"},
      {"Hardware", "lbLabel5", "硬件版本", "Hardware Version"},
      {"Firmware", "Label6", "固件版本", "Firmware Version"},
      {"Firmware", "lbLabel6", "固件版本", "Firmware Version"},
      {"UpgradeFirmware", "Label7", "可升级固件", "Firmware Upgrade"},
      {"UpgradeFirmware", "lbLabel7", "可升级固件", "Firmware Upgrade"},
      {"Version", "lVersion", "数据库版本", "Database Version"},
      {"Version", "lbVersion", "数据库版本", "Database Version"},
      {"StartScan", "btnScan", "扫描", "Scan"},
      {"Process", "Label8", "处理中，请稍候...", "Progress Status:Please Waiting..."},
      {"Color", "lbColor", "颜色", "Color"},
      {"Rotation", "lbRotation", "转向", "Rotation"},
      {"CW", "rbCW", "正转", "CW"},
      {"CCW", "rbCCW", "反转", "CCW"},
      {"Red", "cbRed", "红", "Red"},
      {"Blue", "cbBlue", "蓝", "Blue"},
      {"Green", "cbGreen", "绿", "Green"},
      {"File", "File1", "文件(&F)", "&File"},
      {"File_menu_english", "English1", "&English", "&English"},
      {"File_menu_chinese", "Chinese1", "Simplified Chinese(&C)", "Simplified Chinese(&C)"},
      {"File_menu_export", "Export1", "输出设置参数表", "Export Setting"},
      {"File_menu_import", "Import1", "导入设置参数表", "Import Setting"},
      {"File_menu_print", "Print1", "打印设置参数表", "Print Setting"},
      {"File_menu_style", "Style1", "界面风格", "Style"},
      {"File_menu_version", "Version1", "支持版本", "Suppor Version"},
      {"File_menu_demo", "Demo1", "演示", "Demo"},
      {"File_menu_exit", "Exit1", "退出系统(&X)", "E&xit"},
      {"Device", "Device1", "器件(&D)", "&Device"},
      {"Device_menu_esc", "ESCSpeedController1", "电调", "ESC Speed Controller"},
      {"Device_menu_motor", "MotorChecker1", "无刷分析仪", "Motor Checker"},
      {"Device_menu_lcd", "LCDProgramCard1", "2合1设定盒", "LCD Program Card"},
      {"Help", "Help1", "帮助(&H)", "&Help"},
      {"Help_menu_help", "Help2", "帮助(&H)...", "&Help..."},
      {"Help_menu_about", "About1", "关于(&A)...", "&About..."},
      {"Help_menu_history", "History1", "更新历史(&R)...", "&Revision History..."},
      {"Help_menu_update", "Update1", "更新(&U)...", "&Update..."},
      {"Help_menu_dbupdate", "DBUpdate", "数据库更新(&D)...", "&Database Update..."},
      {"Desired_head_speed", "calcLabel1", "期望大桨转速", "Desired Head Speed"},
      {"Teeth_of_main_gear", "calcLabel2", "主齿盘", "Teeth of Main Gear"},
      {"Teeth_of_pinion", "calcLabel3", "马达主齿", "Teeth of Pinion"},
      {"Magnetic_poles", "calcLabel4", "马达极对数", "Magnetic Poles"},
      {"Kv_of_motor", "calcLabel5", "马达KV", "KV of Motor"},
      {"Number_of_cells", "calcLabel6", "电池节数", "Number of cells"},
      {"Battery_type_for_voltage_cell", "calcLabel7", "单节电压 (正常电压/最大电压/最小电压)",
       "Battery Type for Voltage/cell (Normal/Max/Min)"},
      {"Battery_voltage", "calcLabel10", "电池电压 (正常电压/最大电压/最小电压)",
       "Battery Voltage (Normal/Max/Min)"},
      {"Head_remainder_enough", "calcLabel13", "对应的大桨转速 (正常电压/最大电压/最小电压)",
       "Head Speed Remainder Enough? (Normal/Max/Min)"},
      {"Should_set_governor_area", "calcTextBox16Caption", "查图对应定速范围", "Should Set Governor Area"},
      {"Should_set_throttle_value", "calcTextBox17Caption", "查图对应油门点", "Should Set Throttle Value"},
      {"Warning", "calcLabel16",
       "警告！因算法存在差异，本程序仅适用于Larkspire科技有限公司生产的Calvoren系列空模电子调速器，不可适用于"
       "其他品牌。",
       "Warning! This calculator is ONLY available for LARKSPIRE Calvoren series ESC. The misuse with other "
       "brands "
       "ESCs may cause unpredictable effect."},
      {"Idle", "lblIDLE", "怠速", "IDLE"},
  };
  return pairs;
}

// Base and control name are the same string in each entry; the default is the single caption for
// both languages.
const std::vector<WindowLangText>& ModuleMenuTexts() {
  static const std::vector<WindowLangText> texts = {
      {"VORTELIN1", "VORTELIN1", "VORTELIN"},           {"VORTELIN2", "VORTELIN2", "VORTELIN UART->ESC"},
      {"VORTELIN3", "VORTELIN3", "VORTELIN CAN"},       {"VORTELIN4", "VORTELIN4", "VORTELIN CAN->ESC"},
      {"VORTELIN5", "VORTELIN5", "VORTELIN ESC Param"},
  };
  return texts;
}

const std::vector<WindowLangText>& WindowLangTexts() {
  // The lambda runs once to fill the static: twelve fixed entries, then two per channel, 28
  // entries in all.
  static const std::vector<WindowLangText> texts = [] {
    std::vector<WindowLangText> t = {
        {"ThrottleAmount", "lblTH", "油门值"},       {"MbRPM", "lblRPM", "主旋翼转速"},
        {"MotorPoles", "lblPoles", "电机磁极数"},    {"MainDriveGear", "lblZC", "主齿数"},
        {"DriveGearRatio", "rbCB", "齿轮比"},        {"RequiredRPM", "lblReRPM", "需求转速"},
        {"RequiredTH", "lblReTH", "需求设置油门值"}, {"MotorDriveGear", "rbDJC", "电机齿齿数"},
        {"SettingDGR", "gbSelect", "齿轮比设置"},    {"ReadChannel", "btnRead", "读取通道"},
        {"WriteChannel", "btnWrite", "写入通道"},    {"Basic", "tabLabel11", "Basic"},
    };
    // Columns are the base, then the two control names that share it; both controls get the same
    // text and default.
    static const char* const kChannel[8][3] = {
        {"Channel1", "cbChannel1", "rbChannel1"}, {"Channel2", "cbChannel2", "rbChannel2"},
        {"Channel3", "cbChannel3", "rbChannel3"}, {"Channel4", "cbChannel4", "rbChannel4"},
        {"Channel5", "cbChannel5", "rbChannel5"}, {"Channel6", "cbChannel6", "rbChannel6"},
        {"Channel7", "cbChannel7", "rbChannel7"}, {"Channel8", "cbChannel8", "rbChannel8"},
    };
    static const char* const kChannelDefault[8] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4",
                                                   "Channel 5", "Channel 6", "Channel 7", "Channel 8"};
    // Order is Channel1 first control, Channel1 second control, Channel2 first control, and so on,
    // after the twelve fixed entries.
    for (int i = 0; i < 8; ++i) {
      t.push_back({kChannel[i][0], kChannel[i][1], kChannelDefault[i]});
      t.push_back({kChannel[i][0], kChannel[i][2], kChannelDefault[i]});
    }
    return t;
  }();
  return texts;
}

const char* CalcFieldDefault(int n) {
  static const char* const kDefaults[19] = {
      "2300",  "153",  "16",   "4",    "740",           "12",    "3.3V",     "3.6V", "2.7V", "39.6V", "42.2V",
      "32.4V", "3064", "3343", "2507", "Governor_High", "77.5%", "21993.75", "87975"};
  // n is one-based: n = 1 gives "2300", n = 16 gives "Governor_High". Any n outside 1..19 gives an
  // empty text rather than a null pointer, so callers need no check.
  return n >= 1 && n <= 19 ? kDefaults[n - 1] : "";
}

namespace {
// Puts values[n - 1] where "%n" stands. QString::arg would take the lowest
// marker present for the first value, so a text of lang.ini that leaves one
// out, or orders them otherwise, would get the wrong numbers.
QString FillIn(const QString& text, const QStringList& values) {
  // Example: text "byte %2 of %1" with values {"7", "3"} gives "byte 3 of 7".
  QString out;
  out.reserve(text.size());
  // Only the one character after '%' is read, so "%10" is %1 followed by '0'.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('%') && i + 1 < text.size()) {
      const int n = text[i + 1].digitValue();
      // A marker past the value count, "%0", "%%" or a trailing '%' is copied as it stands; a text
      // that leaves a marker out simply never shows that value.
      if (n >= 1 && n <= values.size()) {
        out += values[n - 1];
        // Skips the digit just consumed, so it is not copied as well.
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
}  // namespace

PairText PairTextOf(const IniFile* ini, bool chinese) {
  // The lambda holds the ini pointer and the language flag by value, so the language is fixed when
  // PairTextOf is called; choosing the other language needs a new PairText.
  return [ini, chinese](const char* base, const char* chs, const char* eng) {
    // The built-in defaults are UTF-8 literals; the Chinese ones would be garbled if read as
    // Latin-1.
    const QString def = QString::fromUtf8(chinese ? chs : eng);
    // With no ini the default is returned without any lookup; InWords relies on this for its
    // English texts.
    if (!ini) return def;
    // The key is the prefix joined to base, e.g. "eng" + "file_is_folder" gives
    // "engfile_is_folder", looked up in section "common" with def as the default.
    return ini->readString(QStringLiteral("common"),
                           QLatin1String(chinese ? "chs" : "eng") + QLatin1String(base), def);
  };
}

// Each reason maps to its own key; the trailing return covers a value outside the listed
// enumerators.
QString FileRefusalText(const FileProblem& problem, const PairText& text) {
  switch (problem.reason) {
    case FileRefusal::None:
      return QString();
    case FileRefusal::Folder:
      return text("file_is_folder", "这是一个文件夹，不是文件", "it is a folder, not a file");
    case FileRefusal::Fifo:
      return text("file_is_fifo", "这是一个命名管道（FIFO），不是文件",
                  "it is a named pipe (FIFO), not a file");
    case FileRefusal::Device:
      return text("file_is_device", "这是一个设备，不是文件", "it is a device, not a file");
    case FileRefusal::Socket:
      return text("file_is_socket", "这是一个套接字，不是文件", "it is a socket, not a file");
    case FileRefusal::NotRegular:
      return text("file_not_regular", "这不是普通文件", "it is not a regular file");
    case FileRefusal::TooLarge: {
      // The C locale keeps the size figures in the same form whatever the desktop's locale is.
      const QLocale c = QLocale::c();
      // %1 is the size with one decimal, %2 the exact byte count and %3 the limit with no
      // decimals; a lang.ini text may use them in any order.
      return FillIn(text("file_too_large", "文件大小为 %1（%2 字节），超过 %3 的文件不予读取",
                         "it holds %1 (%2 bytes); files over %3 are not read"),
                    {c.formattedDataSize(problem.size, 1), QString::number(problem.size),
                     c.formattedDataSize(problem.limit, 0)});
    }
    case FileRefusal::System:
      // The system reason is worded by SystemErrorText, so its lang.ini keys and its fallback to
      // the system's words apply here too.
      return SystemErrorText(problem.code, problem.system, text);
    case FileRefusal::Empty:
      return text("file_is_empty", "文件是空的", "the file is empty");
    case FileRefusal::Utf16:
      return text("file_is_utf16", "这是 UTF-16 文本，只能读取 UTF-8 文本",
                  "the file is UTF-16 text; only UTF-8 text is read");
    case FileRefusal::NotText:
      // problem.at fills %1, the position of the NUL byte.
      return FillIn(text("file_not_text", "文件不是文本（第 %1 字节是 NUL 字节）",
                         "the file is not text (byte %1 is a NUL byte)"),
                    {QString::number(problem.at)});
  }
  return QString();
}

QString ModeNotReadText(const PairText& text) {
  return text("mode_not_read", "无法读取所选模式的参数，已恢复显示原模式及其参数。",
              "The chosen mode's settings could not be read; the mode shown before and its settings "
              "are shown again.");
}

QString ScanRefusedText(const PairText& text) {
  return text("scan_refused", "扫描未启动：适配器正在与设备通信，请稍后再点击“扫描”。",
              "The scan did not start: the adapter was talking to the device. Click Scan again in a "
              "moment.");
}

namespace {
// The system's errors a user meets with files, each with its lang.ini key
// and Chinese words; the English words are the system's own.
struct SystemErrorWords {
  int code;
  const char* base;
  const char* chinese;
};
// Searched in order by SystemErrorText, first matching code wins; a code not listed keeps the
// system's words and has no lang.ini key.
const SystemErrorWords kSystemErrors[] = {
    {ENOENT, "error_no_such_file", "没有那个文件或目录"},
    {ENOTDIR, "error_not_a_folder", "路径中有一部分不是文件夹"},
    {EISDIR, "error_is_a_folder", "这是一个文件夹"},
    {ENOSPC, "error_disk_full", "磁盘空间已满"},
    {EFBIG, "error_file_too_large", "文件过大，超过了文件大小的限制"},
    {EDQUOT, "error_quota", "超出了磁盘配额"},
    {EACCES, "error_no_permission", "权限不够"},
    {EPERM, "error_not_permitted", "不允许的操作"},
    {EROFS, "error_read_only_fs", "这是只读文件系统"},
    {EIO, "error_io", "输入/输出错误"},
    {ELOOP, "error_link_loop", "符号链接的层数过多"},
};
}  // namespace

QString SystemErrorText(int code, const QString& system, const PairText& text) {
  // Code 0 yields no strerror words, so with an empty system the result is empty.
  const QByteArray own = code ? QByteArray(std::strerror(code)) : QByteArray();
  // Words passed in by the caller take precedence over the strerror text for code.
  const QString words = !system.isEmpty() ? system : QString::fromLocal8Bit(own);
  // The English default is the system's own: a key of lang.ini may still
  // word it otherwise.
  for (const SystemErrorWords& e : kSystemErrors)
    if (e.code == code) return text(e.base, e.chinese, words.toUtf8().constData());
  return words;
}

// A refused file is worded by FileRefusalText; the byte problems put the offset at %1 and the line
// at %2.
QString IniProblemText(const IniProblem& problem, const PairText& text) {
  switch (problem.kind) {
    case IniProblem::Kind::None:
      return QString();
    case IniProblem::Kind::Refused:
      return FileRefusalText(problem.file, text);
    case IniProblem::Kind::Utf16:
      return text("ini_utf16", "这是 UTF-16 文本，只能读取 UTF-8 文本",
                  "it is UTF-16 text, and only UTF-8 is read");
    case IniProblem::Kind::BadByte:
      return FillIn(
          text("ini_bad_byte", "第 %1 字节（第 %2 行）不是 UTF-8", "byte %1 (line %2) is not UTF-8"),
          {QString::number(problem.offset), QString::number(problem.line)});
    case IniProblem::Kind::NulByte:
      return FillIn(text("ini_nul_byte", "第 %1 字节（第 %2 行）是 NUL 字节，文本文件中不应有此字节",
                         "byte %1 (line %2) is a NUL byte, which no text file holds"),
                    {QString::number(problem.offset), QString::number(problem.line)});
    case IniProblem::Kind::Empty:
      return text("ini_empty", "文件是空的（0 字节），其中没有任何文字和设置",
                  "it is empty (0 bytes): it holds no texts and no settings");
  }
  return QString();
}

QString SaveProblemText(const SaveProblem& problem, const PairText& text) {
  using Kind = SaveProblem::Kind;
  // Native separators, so a Windows user sees backslashes in the path.
  const QString path = QDir::toNativeSeparators(problem.path);
  // An empty system string makes SystemErrorText fall back to strerror of problem.code; code 0
  // gives an empty reason.
  const QString system = SystemErrorText(problem.code, QString(), text);
  // Both reasons are worked out before the switch whichever kind applies; each kind then passes
  // the one its text needs as %2.
  const QString why = IniProblemText(problem.ini, text);
  // Every save text gets the path at %1 and the reason at %2; texts without %2 leave the reason
  // out, but a lang.ini wording may add it.
  auto say = [&](const char* base, const char* chinese, const char* english, const QString& reason) {
    return FillIn(text(base, chinese, english), {path, reason});
  };
  switch (problem.kind) {
    case Kind::None:
      return QString();
    case Kind::NoPath:
      return text("save_no_path", "该设置文件没有路径", "the settings file has no path");
    // From ReadOnly to Replace the reason is the system error of problem.code.
    case Kind::ReadOnly:
      return say("save_read_only", "%1 是只读文件，未被替换", "%1 is read-only; it was not replaced", system);
    case Kind::Link:
      return say("save_link", "无法跟随链接 %1：%2", "cannot follow the link %1: %2", system);
    case Kind::Temporary:
      return say("save_temporary", "无法在 %1 旁边创建临时文件：%2",
                 "cannot create a temporary file beside %1: %2", system);
    case Kind::Mode:
      return say("save_mode", "无法设置 %1 的新文件的权限：%2", "cannot set the mode of the file for %1: %2",
                 system);
    case Kind::Write:
      return say("save_write", "无法写入 %1：%2", "cannot write %1: %2", system);
    case Kind::Flush:
      return say("save_flush", "无法把 %1 写到磁盘上：%2", "cannot flush %1: %2", system);
    case Kind::Close:
      return say("save_close", "无法关闭 %1：%2", "cannot close %1: %2", system);
    case Kind::Replace:
      return say("save_replace", "无法替换 %1：%2", "cannot replace %1: %2", system);
    // From NotReadWhole on the reason is the ini problem, since these stop a save because the file
    // on disk could not be read as ini text.
    case Kind::NotReadWhole:
      return say("save_not_read_whole", "%1 未能完整读取（%2），因此保持原样",
                 "%1 was not read whole (%2), so it is left as it was", why);
    case Kind::ReadAgain:
      return say("save_read_again", "保存前无法再次读取 %1（%2），因此保持原样",
                 "%1 cannot be read again before saving (%2), so it is left as it was", why);
    case Kind::NoLongerReads:
      return say("save_no_longer_reads", "%1 已被改动，无法再读取（%2），因此保持原样",
                 "%1 was changed and no longer reads (%2), so it is left as it was", why);
    case Kind::Removed:
      return say("save_removed", "%1 已被删除，因此不会只用改动过的设置重新创建",
                 "%1 was removed, so it is not made anew with only the changed keys", why);
    case Kind::NoBackupNumber:
      return say("save_no_backup_number", "%1 之后已没有可用的备份编号，可以删除较旧的备份",
                 "no backup number is left after %1; older backups may be removed", why);
    case Kind::InTheWay:
      return say("save_in_the_way", "%1 已存在，备份无法放在那里", "%1 is in the way", why);
  }
  return QString();
}

QString DataFolderProblemText(const DataFolderProblem& problem, const PairText& text) {
  using Kind = DataFolderProblem::Kind;
  // %1 is the file, %2 the folder, %3 the reason: the save problem when one is set, otherwise the
  // read problem. The three values are built once and shared by every case.
  const QStringList values{QDir::toNativeSeparators(problem.path), QDir::toNativeSeparators(problem.folder),
                           problem.save.kind != SaveProblem::Kind::None ? SaveProblemText(problem.save, text)
                                                                        : IniProblemText(problem.read, text)};
  auto say = [&](const char* base, const char* chinese, const char* english) {
    return FillIn(text(base, chinese, english), values);
  };
  switch (problem.kind) {
    case Kind::NoUserFolder:
      // Texts for these kinds use only %2, the folder that is used instead; the other values are
      // left out.
      return say("folder_no_user", "不知道用户数据文件夹在哪里，程序使用 %2",
                 "no per-user data folder is known; using %2");
    case Kind::MakeFolder:
      return say("folder_cannot_make", "无法创建数据文件夹 %1，程序使用 %2",
                 "cannot create the data folder %1; using %2");
    case Kind::Copy:
      return say("folder_cannot_copy", "无法复制 %1：%3", "cannot copy %1: %3");
    case Kind::Update:
      return say("folder_cannot_update", "无法更新 %1：%3", "cannot update %1: %3");
    case Kind::Record:
      return say("folder_cannot_record", "无法记录随程序提供的文件：%3",
                 "cannot record the shipped files: %3");
    case Kind::ReadShipped:
      return say("folder_cannot_read", "无法读取 %1：%3", "cannot read %1: %3");
    case Kind::KeepShippedCopy:
      return say("folder_cannot_keep_lang", "无法保留随程序提供的 lang.ini：%3",
                 "cannot keep the shipped lang.ini: %3");
    case Kind::UserUnread:
      return say("folder_not_updating", "%1 未更新：%3", "not updating %1 - %3");
  }
  return QString();
}

namespace {
// The built-in English texts are used (null ini, English), so lang.ini plays no part in what is
// logged. error is written only when it is given and the file was not opened; otherwise it keeps
// what it held. The result is returned unchanged.
FileOpen InWords(FileOpen result, const FileProblem& problem, QString* error) {
  if (error && result != FileOpen::Opened) *error = FileRefusalText(problem, PairTextOf(nullptr, false));
  return result;
}
}  // namespace

// Calls the RegularFile overload with a FileProblem pointer in place of the text pointer; problem
// starts default-constructed and is filled only by that call.
FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, QString* error) {
  FileProblem problem;
  return InWords(CheckRegularFile(path, maxBytes, &problem), problem, error);
}

// Same as above for opening; file is handed on as given, and only the problem is turned into
// words.
FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString* error) {
  FileProblem problem;
  return InWords(OpenRegularFile(file, path, maxBytes, &problem), problem, error);
}

// Same as above for reading; bytes is handed on as given, and only the problem is turned into
// words.
FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error) {
  FileProblem problem;
  return InWords(ReadRegularFile(path, maxBytes, bytes, &problem), problem, error);
}
