/*
 * Moves settings between the fields of a SysSettings object and the sections SYS, Device, LayOut
 * and CHART of an ini file. readAll fills the whole object and leaves the keys that belong to
 * single windows to readFormSet, which can also run alone for one window. Each read hands in the
 * field's present value as the fallback, so a missing key changes nothing. writeGroup goes the
 * other way, one change-mask bit per call, and stores the fields as they stand. Groups do not
 * follow sections, so a new key needs a read here and a write in the group whose bit its owner
 * sets.
 */
#include "SysSettings.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>

namespace {
const QString SYS = QStringLiteral("SYS");
const QString DEV = QStringLiteral("Device");
const QString LAY = QStringLiteral("LayOut");
const QString CHART = QStringLiteral("CHART");

// Key names count from 1 while the arrays count from 0: n("Osci_Val", 0) gives "Osci_Val1" and
// n("Osci_Val", 3) gives "Osci_Val4". Reading and writing both build their keys here, so the two
// sides cannot drift apart.
QString n(const char* base, int i) {
    return QString::fromLatin1(base) + QString::number(i + 1);
}
} // namespace

QString SysSettings::defaultPort() {
#ifdef Q_OS_WIN
    return QStringLiteral("COM2");
#else
    return QStringLiteral("/dev/ttyUSB0");
#endif
}

// Expects the fields to hold their defaults on the first call, because they serve as fallbacks. On
// a later call a key missing from the file leaves the value in memory, not the default.
void SysSettings::readAll(const TIniFile& ini) {
    English = ini.ReadBool(SYS, "English", English);
    Company = ini.ReadString(SYS, "Company", Company);
    CompanyE = ini.ReadString(SYS, "CompanyE", CompanyE);
    ShowTree = ini.ReadBool(SYS, "ShowTree", ShowTree);
    TreeWidth = ini.ReadInteger(SYS, "TreeWidth", TreeWidth);
    FormHeight = ini.ReadInteger(SYS, "FormHeight", FormHeight);
    FormWidth = ini.ReadInteger(SYS, "FormWidth", FormWidth);
    PanelLeft = ini.ReadInteger(SYS, "PanelLeft", PanelLeft);
    PanelTop = ini.ReadInteger(SYS, "PanelTop", PanelTop);
    FunPrefix = ini.ReadString(SYS, "FunPrefix", FunPrefix);
    FormMax = ini.ReadBool(SYS, "FormMax", FormMax);
    Background = ini.ReadString(SYS, "Background", Background);
    Stretch = ini.ReadBool(SYS, "Stretch", Stretch);
    colorBG = ini.ReadInteger(SYS, "colorBG", colorBG);
    inParam = ini.ReadBool(SYS, "inParam", inParam);
    keyBoard = ini.ReadBool(SYS, "keyBoard", keyBoard);
    oscill = ini.ReadBool(SYS, "oscill", oscill);
    fault = ini.ReadBool(SYS, "fault", fault);
    // One read request carries at most 30 registers; anything else would make malformed requests.
    MaxLen = std::clamp(ini.ReadInteger(SYS, "MaxLen", MaxLen), 1, 30);
    FontTTF = ini.ReadString(SYS, "FontTTF", FontTTF);
    Analog = ini.ReadString(SYS, "Analog", Analog);
    // The scales are derived from the text just read, so this has to follow the line that reads
    // Analog.
    analogScales = DecodeAnalog(Analog);
    SerialShow = ini.ReadBool(SYS, "SerialShow", SerialShow);
    SerialPower = ini.ReadBool(SYS, "SerialPower", SerialPower);
    SerialFactory = ini.ReadBool(SYS, "SerialFactory", SerialFactory);
    SerialStudy = ini.ReadBool(SYS, "SerialStudy", SerialStudy);
    lastName = ini.ReadInteger(SYS, "lastName", lastName);

    // The port default depends on the platform and is filled in only while the field is empty. It
    // must happen before the read, which uses COM as its fallback.
    if (COM.isEmpty()) COM = defaultPort();
    COM = ini.ReadString(DEV, "COM", COM);
    BandRate = ini.ReadInteger(DEV, "BandRate", BandRate);
    Parity = ini.ReadString(DEV, "Parity", Parity);
    StopBits = ini.ReadString(DEV, "StopBits", StopBits);
    TimeMs = ini.ReadInteger(DEV, "TimeMs", TimeMs);
    OutTimeMs = ini.ReadInteger(DEV, "OutTimeMs", OutTimeMs);
    FaseSend = ini.ReadBool(DEV, "FaseSend", FaseSend);

    DispGrid = ini.ReadString(LAY, "DispGrid", DispGrid);
    // The per-window keys are read through the same code that a window uses for its own re-read.
    // "Serial" reads the four Serial switches and lastName a second time; with the same file that
    // gives the same values.
    readFormSet(ini, QStringLiteral("Keyboard"));
    readFormSet(ini, QStringLiteral("Debug"));
    readFormSet(ini, QStringLiteral("fault"));
    readFormSet(ini, QStringLiteral("Serial"));
    readFormSet(ini, QStringLiteral("Osci"));
    // The cursor positions and axis bounds are read only here, not under the "Osci" selector.
    // Re-reading that selector therefore leaves the values in memory alone.
    X1Pos = ini.ReadInteger(CHART, "X1Pos", X1Pos);
    X2Pos = ini.ReadInteger(CHART, "X2Pos", X2Pos);
    Y1Pos = ini.ReadInteger(CHART, "Y1Pos", Y1Pos);
    MaxY = ini.ReadInteger(CHART, "MaxY", MaxY);
    MinY = ini.ReadInteger(CHART, "MinY", MinY);
    MaxX = ini.ReadInteger(CHART, "MaxX", MaxX);
}

// Overwrites the fields of the chosen window with what the file holds. A change that is in memory
// but not yet written is lost for each key the file has, so a pending group should be written
// first.
bool SysSettings::readFormSet(const TIniFile& ini, const QString& selector) {
    if (selector == QLatin1String("Keyboard")) {
        DlgHeight = ini.ReadInteger(LAY, "DlgHeight", DlgHeight);
        DlgWidth = ini.ReadInteger(LAY, "DlgWidth", DlgWidth);
        DlgInd = ini.ReadInteger(LAY, "DlgInd", DlgInd);
        DlgGrid = ini.ReadString(LAY, "DlgGrid", DlgGrid);
    } else if (selector == QLatin1String("Osci")) {
        // Values are forced into 0..255 on the way in: a stored 300 becomes 255 and -5 becomes 0.
        // writeGroup does no such check and stores what the field holds.
        for (int i = 0; i < 4; ++i)
            Osci_Val[size_t(i)] =
                std::clamp(ini.ReadInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]), 0, 255);
        OsciHeight = ini.ReadInteger(CHART, "OsciHeight", OsciHeight);
        OsciWidth = ini.ReadInteger(CHART, "OsciWidth", OsciWidth);
        OsciGrid = ini.ReadString(CHART, "OsciGrid", OsciGrid);
        for (int i = 0; i < 4; ++i)
            OsciCB_CH[size_t(i)] = ini.ReadBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        OsciPanL = ini.ReadInteger(CHART, "OsciPanL", OsciPanL);
        OsciPanT = ini.ReadInteger(CHART, "OsciPanT", OsciPanT);
        OsciTimer = ini.ReadInteger(CHART, "OsciTimer", OsciTimer);
    } else if (selector == QLatin1String("Debug")) {
        DebugHei = ini.ReadInteger(LAY, "DebugHei", DebugHei);
        DebugWid = ini.ReadInteger(LAY, "DebugWid", DebugWid);
        DebugTime = ini.ReadString(LAY, "DebugTime", DebugTime);
        DebugGrid = ini.ReadString(LAY, "DebugGrid", DebugGrid);
    } else if (selector == QLatin1String("fault")) {
        faultHei = ini.ReadInteger(LAY, "faultHei", faultHei);
        faultWid = ini.ReadInteger(LAY, "faultWid", faultWid);
        faultGrid = ini.ReadString(LAY, "faultGrid", faultGrid);
    } else if (selector == QLatin1String("Serial")) {
        SerialHeight = ini.ReadInteger(LAY, "SerialHeight", SerialHeight);
        SerialWidth = ini.ReadInteger(LAY, "SerialWidth", SerialWidth);
        SerialPrint = ini.ReadInteger(LAY, "SerialPrint", SerialPrint);
        // The switches of this window live in SYS while its size and grid live in LayOut. The
        // Readout group writes them back to the same two sections.
        SerialShow = ini.ReadBool(SYS, "SerialShow", SerialShow);
        SerialPower = ini.ReadBool(SYS, "SerialPower", SerialPower);
        SerialFactory = ini.ReadBool(SYS, "SerialFactory", SerialFactory);
        SerialStudy = ini.ReadBool(SYS, "SerialStudy", SerialStudy);
        SerialGrid = ini.ReadString(LAY, "SerialGrid", SerialGrid);
        lastName = ini.ReadInteger(SYS, "lastName", lastName);
        SerialBut = ini.ReadString(LAY, "SerialBut", SerialBut);
    } else {
        // Reached before any field is touched, so an unknown selector leaves the object unchanged.
        return false;
    }
    return true;
}

// Takes exactly one bit per call. The switch compares the whole value, so a combined mask such as
// 0x0003 (DispGrid and ParamList) matches no case and writes nothing; a caller with several bits
// set has to call once for each. A group is written in full, even if only one of its fields
// changed.
void SysSettings::writeGroup(TIniFile& ini, uint16_t bit) const {
    switch (bit) {
    case chg::MainForm:
        ini.WriteBool(SYS, "ShowTree", ShowTree);
        ini.WriteInteger(SYS, "TreeWidth", TreeWidth);
        ini.WriteInteger(SYS, "PanelLeft", PanelLeft);
        ini.WriteInteger(SYS, "PanelTop", PanelTop);
        ini.WriteInteger(SYS, "FormHeight", FormHeight);
        ini.WriteInteger(SYS, "FormWidth", FormWidth);
        ini.WriteString(SYS, "FunPrefix", FunPrefix);
        break;
    case chg::DispGrid:
        ini.WriteString(LAY, "DispGrid", DispGrid);
        // Both the text as it was read and the decoded scales are handed over, since the text to
        // store is worked out from the two together.
        ini.WriteString(SYS, "Analog", AnalogTextToStore(Analog, analogScales));
        break;
    case chg::FaultLog:
        ini.WriteInteger(LAY, "faultHei", faultHei);
        ini.WriteInteger(LAY, "faultWid", faultWid);
        ini.WriteString(LAY, "faultGrid", faultGrid);
        break;
    case chg::BatchWrite:
        ini.WriteInteger(LAY, "DebugHei", DebugHei);
        ini.WriteInteger(LAY, "DebugWid", DebugWid);
        ini.WriteString(LAY, "DebugTime", DebugTime);
        ini.WriteString(LAY, "DebugGrid", DebugGrid);
        break;
    case chg::ParamList:
        ini.WriteInteger(LAY, "DlgHeight", DlgHeight);
        ini.WriteInteger(LAY, "DlgWidth", DlgWidth);
        ini.WriteInteger(LAY, "DlgInd", DlgInd);
        ini.WriteString(LAY, "DlgGrid", DlgGrid);
        break;
    case chg::Readout:
        ini.WriteInteger(LAY, "SerialHeight", SerialHeight);
        ini.WriteInteger(LAY, "SerialWidth", SerialWidth);
        ini.WriteString(LAY, "SerialGrid", SerialGrid);
        ini.WriteBool(SYS, "SerialShow", SerialShow);
        ini.WriteBool(SYS, "SerialPower", SerialPower);
        ini.WriteBool(SYS, "SerialFactory", SerialFactory);
        ini.WriteBool(SYS, "SerialStudy", SerialStudy);
        ini.WriteString(LAY, "SerialBut", SerialBut);
        break;
    case chg::Device:
        ini.WriteString(DEV, "COM", COM);
        ini.WriteInteger(DEV, "BandRate", BandRate);
        ini.WriteString(DEV, "Parity", Parity);
        ini.WriteString(DEV, "StopBits", StopBits);
        ini.WriteInteger(DEV, "TimeMs", TimeMs);
        ini.WriteInteger(DEV, "OutTimeMs", OutTimeMs);
        ini.WriteBool(DEV, "FaseSend", FaseSend);
        break;
    case chg::Layout:
        ini.WriteBool(SYS, "Stretch", Stretch);
        ini.WriteBool(SYS, "English", English);
        ini.WriteString(SYS, "Background", Background);
        // The maximised flag belongs to this group, although the main window's size is stored with
        // MainForm. Code that changes FormMax has to set chg::Layout for it to reach the file.
        ini.WriteBool(SYS, "FormMax", FormMax);
        ini.WriteBool(SYS, "inParam", inParam);
        ini.WriteBool(SYS, "keyBoard", keyBoard);
        ini.WriteBool(SYS, "oscill", oscill);
        ini.WriteBool(SYS, "fault", fault);
        ini.WriteInteger(SYS, "MaxLen", MaxLen);
        // A colour of 0 or below is not written, so a colorBG key already in the file keeps its
        // value.
        if (colorBG > 0) ini.WriteInteger(SYS, "colorBG", colorBG);
        break;
    case chg::Chart:
        // The channel switches and values go out under the numbered names that readFormSet asks
        // for, OsciCB_CH1..4 and Osci_Val1..4.
        for (int i = 0; i < 4; ++i)
            ini.WriteBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        for (int i = 0; i < 4; ++i)
            ini.WriteInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]);
        ini.WriteInteger(CHART, "OsciHeight", OsciHeight);
        ini.WriteInteger(CHART, "OsciWidth", OsciWidth);
        ini.WriteString(CHART, "OsciGrid", OsciGrid);
        ini.WriteInteger(CHART, "OsciPanL", OsciPanL);
        ini.WriteInteger(CHART, "OsciPanT", OsciPanT);
        ini.WriteInteger(CHART, "OsciTimer", OsciTimer);
        // -1 means that no position was stored yet. Leaving the key out keeps that state in the
        // file, so the oscilloscope goes on deriving the position from its window size; 0 is a
        // real position and is written.
        if (X1Pos >= 0) ini.WriteInteger(CHART, "X1Pos", X1Pos);
        if (X2Pos >= 0) ini.WriteInteger(CHART, "X2Pos", X2Pos);
        ini.WriteInteger(CHART, "MaxY", MaxY);
        ini.WriteInteger(CHART, "MinY", MinY);
        ini.WriteInteger(CHART, "MaxX", MaxX);
        break;
    default: // Labels and Channels are files of their own
        break;
    }
}

// Rounds instead of cutting off, because a product such as 0.29 * 100.0 comes out just below 29 in
// binary floating point and a plain cast would give 28. Changes the fields only: the caller still
// has to set chg::Chart to have them stored.
void SysSettings::setAxis(double maxValue, double minValue) {
    MaxY = int(std::lround(maxValue * 100.0));
    MinY = int(std::lround(minValue * 100.0));
}
