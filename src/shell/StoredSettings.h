#pragma once
// Every key of the settings file with its default, the settings change mask, and the reading
// and writing of the groups that the mask bits stand for.
//
// Usage: start-up fills shellWorld().set with readAll(); windows read their fields from it and,
// when they change something that is stored, update the field and set the bit:
//     shellWorld().set.DlgWidth = width();  shellWorld().setChanged(chg::ParamList);
// Shutdown writes only the groups whose bit is set (writeGroup, in the order of kShutdownOrder).
// Windows read their own keys again when first shown through reloadWindowSettings (DevTypes.h).

#include "AnalogScale.h"

#include <QString>
#include <QStringList>
#include <array>
#include <climits>
#include <cstdint>

class IniFile;

// Bits of the settings change mask.
namespace chg {
constexpr uint16_t DispGrid = 0x0001;   // LayOut DispGrid, SYS Analog
constexpr uint16_t ParamList = 0x0002;  // parameter list window
constexpr uint16_t Device = 0x0004;     // section Device (link settings)
constexpr uint16_t Labels = 0x0008;     // desktop labels file (written by its owner)
constexpr uint16_t MainForm = 0x0010;   // tree, main window size and place, serial panel position, FunPrefix
constexpr uint16_t Layout = 0x0020;     // layout window: look and options
constexpr uint16_t FaultLog = 0x0040;   // fault log window
constexpr uint16_t BatchWrite = 0x0080; // batch write window
constexpr uint16_t Chart = 0x0100;      // section CHART (oscilloscope)
constexpr uint16_t Channels = 0x0200;   // oscilloscope channel file (written by its owner)
constexpr uint16_t Readout = 0x0400;    // readout window
constexpr uint16_t Registers = 0x0800;  // section Registers (the open register windows)
constexpr uint16_t Report = 0x1000;     // commissioning report: site and operator
} // namespace chg

// The order in which shutdown writes the groups.
inline constexpr std::array<uint16_t, 13> kShutdownOrder = {
    chg::MainForm, chg::DispGrid, chg::FaultLog, chg::BatchWrite, chg::ParamList, chg::Readout, chg::Labels,
    chg::Device,   chg::Layout,   chg::Chart,    chg::Channels,   chg::Registers, chg::Report};

// Values of the settings file, named like their keys. Defaults as shipped with the program.
struct StoredSettings {
    // FormLeft/FormTop hold this until the window's place was first stored (any other value,
    // negative ones too, is a place on some screen).
    static constexpr int kNoPlace = INT_MIN;

    // SYS
    QString Company = QStringLiteral("远程监控");
    QString CompanyE = QStringLiteral("Remote monitoring");
    bool ShowTree = false;
    int TreeWidth = 150;
    int FormHeight = 800;
    int FormWidth = 1100;
    int FormLeft = kNoPlace; // top-left corner of the main window (without its frame)
    int FormTop = kNoPlace;
    int PanelLeft = 1;
    int PanelTop = 200;
    bool FormMax = false;
    QString Background;
    bool Stretch = true;
    int colorBG = 16777215; // Windows colour 0x00BBGGRR; 0: the desktop keeps its own colour
    bool inParam = true;
    bool keyBoard = true;
    bool oscill = true;
    bool fault = true;
    int MaxLen = 12; // 1..30; a stored value outside is brought into range when read
    QString FontTTF;
    QString Analog; // the stored text, kept as it is
    AnalogScales analogScales{};
    bool SerialShow = true;
    bool SerialPower = true;
    bool SerialFactory = true;
    bool SerialStudy = true;
    int lastName = 0;
    // Device
    QString COM; // default: "COM2" on Windows, "/dev/ttyUSB0" elsewhere
    int BaudRate = 9600;
    QString Parity = QStringLiteral("NO check");
    QString StopBits = QStringLiteral("1");
    int TimeMs = 80;
    int OutTimeMs = 20;
    bool FastSend = false;
    // LayOut
    QString DispGrid;
    int DlgHeight = 580;
    int DlgWidth = 950;
    int DlgInd = 0;
    QString DlgGrid;
    int DebugHei = 668;
    int DebugWid = 1078;
    QString DebugTime = QStringLiteral("200");
    QString DebugGrid = QStringLiteral("004B014A002B00460044004B0036008E00740001");
    int faultHei = 360;
    int faultWid = 950;
    QString faultGrid;
    int SerialHeight = 580;
    int SerialWidth = 950;
    QString SerialGrid;
    QString SerialBut; // empty: the caption of the readout window's menu item N1
    int SerialPrint = 3582;
    // CHART
    std::array<int, 4> Osci_Val{}; // Osci_Val1..4, 0..255
    int OsciHeight = 450;
    int OsciWidth = 950;
    QString OsciGrid;
    std::array<bool, 4> OsciCB_CH{true, true, true, true}; // OsciCB_CH1..4
    int OsciPanL = 390;
    int OsciPanT = 0;
    int OsciTimer = 500;
    int X1Pos = -1; // -1: not stored; the oscilloscope uses window width / 3
    int X2Pos = -1; // -1: not stored; 2 * X1Pos
    int Y1Pos = -1; // -1: not stored; window height / 3
    int MaxY = 999; // vertical axis top * 100
    int MinY = 100; // vertical axis bottom * 100
    int MaxX = 100;
    // Registers: one line per open register window ("1,3,0x3000,10,1000,unsigned,ABCD[,stopped]"),
    // stored as Count and Window1..WindowN.
    QStringList RegisterWindows;
    // Report
    QString ReportSite;     // site or project named on every report
    QString ReportOperator; // empty: the login name is proposed

    static QString defaultPort();

    // Reads every key (missing keys keep the defaults above).
    void readAll(const IniFile& ini);
    // Re-reads the keys of one window selector ("Keyboard", "Osci", "Debug", "fault", "Serial");
    // false for any other selector (exact, case-sensitive).
    bool readFormSet(const IniFile& ini, const QString& selector);
    // Writes the keys of one change-mask group. The Labels and Channels groups are files of
    // their own and write nothing here.
    void writeGroup(IniFile& ini, uint16_t bit) const;

    // Vertical axis bounds as the oscilloscope uses them (MaxY 999 gives 9.99).
    double axisMax() const { return MaxY / 100.0; }
    double axisMin() const { return MinY / 100.0; }
    void setAxis(double maxValue, double minValue); // stores both x 100, rounded
};
