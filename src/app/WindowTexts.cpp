#include "app/WindowTexts.h"

#include <QLocale>
#include <QStringList>

#include "app/IniFile.h"
#include "app/RegularFile.h"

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

const std::vector<WindowLangText>& ModuleMenuTexts() {
  static const std::vector<WindowLangText> texts = {
      {"VORTELIN1", "VORTELIN1", "VORTELIN"},           {"VORTELIN2", "VORTELIN2", "VORTELIN UART->ESC"},
      {"VORTELIN3", "VORTELIN3", "VORTELIN CAN"},       {"VORTELIN4", "VORTELIN4", "VORTELIN CAN->ESC"},
      {"VORTELIN5", "VORTELIN5", "VORTELIN ESC Param"},
  };
  return texts;
}

const std::vector<WindowLangText>& WindowLangTexts() {
  static const std::vector<WindowLangText> texts = [] {
    std::vector<WindowLangText> t = {
        {"ThrottleAmount", "lblTH", "油门值"},       {"MbRPM", "lblRPM", "主旋翼转速"},
        {"MotorPoles", "lblPoles", "电机磁极数"},    {"MainDriveGear", "lblZC", "主齿数"},
        {"DriveGearRatio", "rbCB", "齿轮比"},        {"RequiredRPM", "lblReRPM", "需求转速"},
        {"RequiredTH", "lblReTH", "需求设置油门值"}, {"MotorDriveGear", "rbDJC", "电机齿齿数"},
        {"SettingDGR", "gbSelect", "齿轮比设置"},    {"ReadChannel", "btnRead", "读取通道"},
        {"WriteChannel", "btnWrite", "写入通道"},    {"Basic", "tabLabel11", "Basic"},
    };
    static const char* const kChannel[8][3] = {
        {"Channel1", "cbChannel1", "rbChannel1"}, {"Channel2", "cbChannel2", "rbChannel2"},
        {"Channel3", "cbChannel3", "rbChannel3"}, {"Channel4", "cbChannel4", "rbChannel4"},
        {"Channel5", "cbChannel5", "rbChannel5"}, {"Channel6", "cbChannel6", "rbChannel6"},
        {"Channel7", "cbChannel7", "rbChannel7"}, {"Channel8", "cbChannel8", "rbChannel8"},
    };
    static const char* const kChannelDefault[8] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4",
                                                   "Channel 5", "Channel 6", "Channel 7", "Channel 8"};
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
  return n >= 1 && n <= 19 ? kDefaults[n - 1] : "";
}

namespace {
// Puts values[n - 1] where "%n" stands. QString::arg would take the lowest
// marker present for the first value, so a text of lang.ini that leaves one
// out, or orders them otherwise, would get the wrong numbers.
QString FillIn(const QString& text, const QStringList& values) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('%') && i + 1 < text.size()) {
      const int n = text[i + 1].digitValue();
      if (n >= 1 && n <= values.size()) {
        out += values[n - 1];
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
  return [ini, chinese](const char* base, const char* chs, const char* eng) {
    const QString def = QString::fromUtf8(chinese ? chs : eng);
    if (!ini) return def;
    return ini->readString(QStringLiteral("common"),
                           QLatin1String(chinese ? "chs" : "eng") + QLatin1String(base), def);
  };
}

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
      const QLocale c = QLocale::c();
      return FillIn(text("file_too_large", "文件大小为 %1（%2 字节），超过 %3 的文件不予读取",
                         "it holds %1 (%2 bytes); files over %3 are not read"),
                    {c.formattedDataSize(problem.size, 1), QString::number(problem.size),
                     c.formattedDataSize(problem.limit, 0)});
    }
    case FileRefusal::System:
      return problem.system;
    case FileRefusal::Empty:
      return text("file_is_empty", "文件是空的", "the file is empty");
    case FileRefusal::Utf16:
      return text("file_is_utf16", "这是 UTF-16 文本，只能读取 UTF-8 文本",
                  "the file is UTF-16 text; only UTF-8 text is read");
    case FileRefusal::NotText:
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
