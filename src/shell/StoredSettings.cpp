#include "StoredSettings.h"
#include "Preferences.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>

namespace {
const QString SYS = QStringLiteral("SYS");
const QString DEV = QStringLiteral("Device");
const QString LAY = QStringLiteral("LayOut");
const QString CHART = QStringLiteral("CHART");

QString n(const char* base, int i) {
    return QString::fromLatin1(base) + QString::number(i + 1);
}
} // namespace

QString StoredSettings::defaultPort() {
#ifdef Q_OS_WIN
    return QStringLiteral("COM2");
#else
    return QStringLiteral("/dev/ttyUSB0");
#endif
}

void StoredSettings::readAll(const IniFile& ini) {
    preferences().english = ini.readBool(SYS, "English", preferences().english);
    Company = ini.readString(SYS, "Company", Company);
    CompanyE = ini.readString(SYS, "CompanyE", CompanyE);
    ShowTree = ini.readBool(SYS, "ShowTree", ShowTree);
    TreeWidth = ini.readInteger(SYS, "TreeWidth", TreeWidth);
    FormHeight = ini.readInteger(SYS, "FormHeight", FormHeight);
    FormWidth = ini.readInteger(SYS, "FormWidth", FormWidth);
    PanelLeft = ini.readInteger(SYS, "PanelLeft", PanelLeft);
    PanelTop = ini.readInteger(SYS, "PanelTop", PanelTop);
    preferences().functionPrefix = ini.readString(SYS, "FunPrefix", preferences().functionPrefix);
    FormMax = ini.readBool(SYS, "FormMax", FormMax);
    Background = ini.readString(SYS, "Background", Background);
    Stretch = ini.readBool(SYS, "Stretch", Stretch);
    colorBG = ini.readInteger(SYS, "colorBG", colorBG);
    inParam = ini.readBool(SYS, "inParam", inParam);
    keyBoard = ini.readBool(SYS, "keyBoard", keyBoard);
    oscill = ini.readBool(SYS, "oscill", oscill);
    fault = ini.readBool(SYS, "fault", fault);
    // One read request carries at most 30 registers; anything else would make malformed requests.
    MaxLen = std::clamp(ini.readInteger(SYS, "MaxLen", MaxLen), 1, 30);
    FontTTF = ini.readString(SYS, "FontTTF", FontTTF);
    Analog = ini.readString(SYS, "Analog", Analog);
    analogScales = decodeAnalog(Analog);
    SerialShow = ini.readBool(SYS, "SerialShow", SerialShow);
    SerialPower = ini.readBool(SYS, "SerialPower", SerialPower);
    SerialFactory = ini.readBool(SYS, "SerialFactory", SerialFactory);
    SerialStudy = ini.readBool(SYS, "SerialStudy", SerialStudy);
    lastName = ini.readInteger(SYS, "lastName", lastName);

    if (COM.isEmpty()) COM = defaultPort();
    COM = ini.readString(DEV, "COM", COM);
    BaudRate = ini.readInteger(DEV, "BandRate", BaudRate);
    Parity = ini.readString(DEV, "Parity", Parity);
    StopBits = ini.readString(DEV, "StopBits", StopBits);
    TimeMs = ini.readInteger(DEV, "TimeMs", TimeMs);
    OutTimeMs = ini.readInteger(DEV, "OutTimeMs", OutTimeMs);
    FastSend = ini.readBool(DEV, "FaseSend", FastSend);

    DispGrid = ini.readString(LAY, "DispGrid", DispGrid);
    readFormSet(ini, QStringLiteral("Keyboard"));
    readFormSet(ini, QStringLiteral("Debug"));
    readFormSet(ini, QStringLiteral("fault"));
    readFormSet(ini, QStringLiteral("Serial"));
    readFormSet(ini, QStringLiteral("Osci"));
    X1Pos = ini.readInteger(CHART, "X1Pos", X1Pos);
    X2Pos = ini.readInteger(CHART, "X2Pos", X2Pos);
    Y1Pos = ini.readInteger(CHART, "Y1Pos", Y1Pos);
    MaxY = ini.readInteger(CHART, "MaxY", MaxY);
    MinY = ini.readInteger(CHART, "MinY", MinY);
    MaxX = ini.readInteger(CHART, "MaxX", MaxX);
}

bool StoredSettings::readFormSet(const IniFile& ini, const QString& selector) {
    if (selector == QLatin1String("Keyboard")) {
        DlgHeight = ini.readInteger(LAY, "DlgHeight", DlgHeight);
        DlgWidth = ini.readInteger(LAY, "DlgWidth", DlgWidth);
        DlgInd = ini.readInteger(LAY, "DlgInd", DlgInd);
        DlgGrid = ini.readString(LAY, "DlgGrid", DlgGrid);
    } else if (selector == QLatin1String("Osci")) {
        for (int i = 0; i < 4; ++i)
            Osci_Val[size_t(i)] =
                std::clamp(ini.readInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]), 0, 255);
        OsciHeight = ini.readInteger(CHART, "OsciHeight", OsciHeight);
        OsciWidth = ini.readInteger(CHART, "OsciWidth", OsciWidth);
        OsciGrid = ini.readString(CHART, "OsciGrid", OsciGrid);
        for (int i = 0; i < 4; ++i)
            OsciCB_CH[size_t(i)] = ini.readBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        OsciPanL = ini.readInteger(CHART, "OsciPanL", OsciPanL);
        OsciPanT = ini.readInteger(CHART, "OsciPanT", OsciPanT);
        OsciTimer = ini.readInteger(CHART, "OsciTimer", OsciTimer);
    } else if (selector == QLatin1String("Debug")) {
        DebugHei = ini.readInteger(LAY, "DebugHei", DebugHei);
        DebugWid = ini.readInteger(LAY, "DebugWid", DebugWid);
        DebugTime = ini.readString(LAY, "DebugTime", DebugTime);
        DebugGrid = ini.readString(LAY, "DebugGrid", DebugGrid);
    } else if (selector == QLatin1String("fault")) {
        faultHei = ini.readInteger(LAY, "faultHei", faultHei);
        faultWid = ini.readInteger(LAY, "faultWid", faultWid);
        faultGrid = ini.readString(LAY, "faultGrid", faultGrid);
    } else if (selector == QLatin1String("Serial")) {
        SerialHeight = ini.readInteger(LAY, "SerialHeight", SerialHeight);
        SerialWidth = ini.readInteger(LAY, "SerialWidth", SerialWidth);
        SerialPrint = ini.readInteger(LAY, "SerialPrint", SerialPrint);
        SerialShow = ini.readBool(SYS, "SerialShow", SerialShow);
        SerialPower = ini.readBool(SYS, "SerialPower", SerialPower);
        SerialFactory = ini.readBool(SYS, "SerialFactory", SerialFactory);
        SerialStudy = ini.readBool(SYS, "SerialStudy", SerialStudy);
        SerialGrid = ini.readString(LAY, "SerialGrid", SerialGrid);
        lastName = ini.readInteger(SYS, "lastName", lastName);
        SerialBut = ini.readString(LAY, "SerialBut", SerialBut);
    } else {
        return false;
    }
    return true;
}

void StoredSettings::writeGroup(IniFile& ini, uint16_t bit) const {
    switch (bit) {
    case chg::MainForm:
        ini.writeBool(SYS, "ShowTree", ShowTree);
        ini.writeInteger(SYS, "TreeWidth", TreeWidth);
        ini.writeInteger(SYS, "PanelLeft", PanelLeft);
        ini.writeInteger(SYS, "PanelTop", PanelTop);
        ini.writeInteger(SYS, "FormHeight", FormHeight);
        ini.writeInteger(SYS, "FormWidth", FormWidth);
        ini.writeString(SYS, "FunPrefix", preferences().functionPrefix);
        break;
    case chg::DispGrid:
        ini.writeString(LAY, "DispGrid", DispGrid);
        ini.writeString(SYS, "Analog", analogTextToStore(Analog, analogScales));
        break;
    case chg::FaultLog:
        ini.writeInteger(LAY, "faultHei", faultHei);
        ini.writeInteger(LAY, "faultWid", faultWid);
        ini.writeString(LAY, "faultGrid", faultGrid);
        break;
    case chg::BatchWrite:
        ini.writeInteger(LAY, "DebugHei", DebugHei);
        ini.writeInteger(LAY, "DebugWid", DebugWid);
        ini.writeString(LAY, "DebugTime", DebugTime);
        ini.writeString(LAY, "DebugGrid", DebugGrid);
        break;
    case chg::ParamList:
        ini.writeInteger(LAY, "DlgHeight", DlgHeight);
        ini.writeInteger(LAY, "DlgWidth", DlgWidth);
        ini.writeInteger(LAY, "DlgInd", DlgInd);
        ini.writeString(LAY, "DlgGrid", DlgGrid);
        break;
    case chg::Readout:
        ini.writeInteger(LAY, "SerialHeight", SerialHeight);
        ini.writeInteger(LAY, "SerialWidth", SerialWidth);
        ini.writeString(LAY, "SerialGrid", SerialGrid);
        ini.writeBool(SYS, "SerialShow", SerialShow);
        ini.writeBool(SYS, "SerialPower", SerialPower);
        ini.writeBool(SYS, "SerialFactory", SerialFactory);
        ini.writeBool(SYS, "SerialStudy", SerialStudy);
        ini.writeString(LAY, "SerialBut", SerialBut);
        break;
    case chg::Device:
        ini.writeString(DEV, "COM", COM);
        ini.writeInteger(DEV, "BandRate", BaudRate);
        ini.writeString(DEV, "Parity", Parity);
        ini.writeString(DEV, "StopBits", StopBits);
        ini.writeInteger(DEV, "TimeMs", TimeMs);
        ini.writeInteger(DEV, "OutTimeMs", OutTimeMs);
        ini.writeBool(DEV, "FaseSend", FastSend);
        break;
    case chg::Layout:
        ini.writeBool(SYS, "Stretch", Stretch);
        ini.writeBool(SYS, "English", preferences().english);
        ini.writeString(SYS, "Background", Background);
        ini.writeBool(SYS, "FormMax", FormMax);
        ini.writeBool(SYS, "inParam", inParam);
        ini.writeBool(SYS, "keyBoard", keyBoard);
        ini.writeBool(SYS, "oscill", oscill);
        ini.writeBool(SYS, "fault", fault);
        ini.writeInteger(SYS, "MaxLen", MaxLen);
        if (colorBG > 0) ini.writeInteger(SYS, "colorBG", colorBG);
        break;
    case chg::Chart:
        for (int i = 0; i < 4; ++i)
            ini.writeBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        for (int i = 0; i < 4; ++i)
            ini.writeInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]);
        ini.writeInteger(CHART, "OsciHeight", OsciHeight);
        ini.writeInteger(CHART, "OsciWidth", OsciWidth);
        ini.writeString(CHART, "OsciGrid", OsciGrid);
        ini.writeInteger(CHART, "OsciPanL", OsciPanL);
        ini.writeInteger(CHART, "OsciPanT", OsciPanT);
        ini.writeInteger(CHART, "OsciTimer", OsciTimer);
        if (X1Pos >= 0) ini.writeInteger(CHART, "X1Pos", X1Pos);
        if (X2Pos >= 0) ini.writeInteger(CHART, "X2Pos", X2Pos);
        ini.writeInteger(CHART, "MaxY", MaxY);
        ini.writeInteger(CHART, "MinY", MinY);
        ini.writeInteger(CHART, "MaxX", MaxX);
        break;
    default: // Labels and Channels are files of their own
        break;
    }
}

void StoredSettings::setAxis(double maxValue, double minValue) {
    MaxY = int(std::lround(maxValue * 100.0));
    MinY = int(std::lround(minValue * 100.0));
}
