/*
 * Maps the stored settings to keys of the ini file and back. Tables pair each plain key with a
 * member pointer, and a visitor picks the reader or writer that fits the member's type; arrays,
 * lists and values that need decoding are handled by hand. readAll() fills everything and leaves a
 * field alone when its key is missing, so defaults must be in place beforehand. writeGroup() puts
 * one change group into the ini in memory, and saving that to disk is left to the owner of the
 * file.
 */
#include "StoredSettings.h"
#include "Preferences.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace {
// The key tables hold references to these section names, not copies, so a table row has to use a
// named constant that lives as long as the table; a temporary string would dangle.
const QString SYS = QStringLiteral("SYS");
const QString DEV = QStringLiteral("Device");
const QString LAY = QStringLiteral("LayOut");
const QString CHART = QStringLiteral("CHART");
const QString REGISTERS = QStringLiteral("Registers");
// More register windows than this are not reopened (a damaged Count cannot open thousands).
constexpr int kMaxRegisterWindows = 32;
const QString REPORT = QStringLiteral("Report");

// Turns a zero-based index into the one-based key of the file: n("Osci_Val", 0) gives "Osci_Val1".
QString n(const char* base, int i) {
    return QString::fromLatin1(base) + QString::number(i + 1);
}

// One stored key: where it is in the file and which value it holds. Reading and writing both
// go through these tables, so a key and its field are paired in one place only.
enum class WriteWhen { Always, Positive, NotNegative, Placed };
using Field = std::variant<bool StoredSettings::*, int StoredSettings::*, QString StoredSettings::*,
                           bool Preferences::*, QString Preferences::*>;
// A new plain setting needs just one row in the table of its group. The condition in when is
// honoured for integers alone; booleans and strings are written regardless of it.
struct Key {
    const QString& section;
    const char* name;
    Field field;
    WriteWhen when = WriteWhen::Always;
};
using Keys = std::vector<Key>;

// Write groups, in the order their keys are written.
const Keys kMainFormKeys = {{SYS, "ShowTree", &StoredSettings::ShowTree},
                            {SYS, "TreeWidth", &StoredSettings::TreeWidth},
                            {SYS, "PanelLeft", &StoredSettings::PanelLeft},
                            {SYS, "PanelTop", &StoredSettings::PanelTop},
                            {SYS, "FormHeight", &StoredSettings::FormHeight},
                            {SYS, "FormWidth", &StoredSettings::FormWidth},
                            {SYS, "FormLeft", &StoredSettings::FormLeft, WriteWhen::Placed},
                            {SYS, "FormTop", &StoredSettings::FormTop, WriteWhen::Placed},
                            {SYS, "FunPrefix", &Preferences::functionPrefix}};
// A colorBG of 0 or less is not written, so the colour already in the file survives.
const Keys kLayoutKeys = {{SYS, "Stretch", &StoredSettings::Stretch},
                          {SYS, "English", &Preferences::english},
                          {SYS, "Background", &StoredSettings::Background},
                          {SYS, "FormMax", &StoredSettings::FormMax},
                          {SYS, "inParam", &StoredSettings::inParam},
                          {SYS, "keyBoard", &StoredSettings::keyBoard},
                          {SYS, "oscill", &StoredSettings::oscill},
                          {SYS, "fault", &StoredSettings::fault},
                          {SYS, "MaxLen", &StoredSettings::MaxLen},
                          {SYS, "colorBG", &StoredSettings::colorBG, WriteWhen::Positive}};
// The key texts are the file format. "BandRate" and "FaseSend" must stay spelled this way, or the
// values in existing files would no longer be found.
const Keys kDeviceKeys = {
    {DEV, "COM", &StoredSettings::COM},          {DEV, "BandRate", &StoredSettings::BaudRate},
    {DEV, "Parity", &StoredSettings::Parity},    {DEV, "StopBits", &StoredSettings::StopBits},
    {DEV, "TimeMs", &StoredSettings::TimeMs},    {DEV, "OutTimeMs", &StoredSettings::OutTimeMs},
    {DEV, "FaseSend", &StoredSettings::FastSend}};
const Keys kParamListKeys = {{LAY, "DlgHeight", &StoredSettings::DlgHeight},
                             {LAY, "DlgWidth", &StoredSettings::DlgWidth},
                             {LAY, "DlgInd", &StoredSettings::DlgInd},
                             {LAY, "DlgGrid", &StoredSettings::DlgGrid}};
const Keys kFaultLogKeys = {{LAY, "faultHei", &StoredSettings::faultHei},
                            {LAY, "faultWid", &StoredSettings::faultWid},
                            {LAY, "faultGrid", &StoredSettings::faultGrid}};
const Keys kBatchWriteKeys = {{LAY, "DebugHei", &StoredSettings::DebugHei},
                              {LAY, "DebugWid", &StoredSettings::DebugWid},
                              {LAY, "DebugTime", &StoredSettings::DebugTime},
                              {LAY, "DebugGrid", &StoredSettings::DebugGrid}};
// One group can span sections, as each row names its own: the window's layout goes to LayOut and
// the switches to SYS.
const Keys kReadoutKeys = {{LAY, "SerialHeight", &StoredSettings::SerialHeight},
                           {LAY, "SerialWidth", &StoredSettings::SerialWidth},
                           {LAY, "SerialGrid", &StoredSettings::SerialGrid},
                           {SYS, "SerialShow", &StoredSettings::SerialShow},
                           {SYS, "SerialPower", &StoredSettings::SerialPower},
                           {SYS, "SerialFactory", &StoredSettings::SerialFactory},
                           {SYS, "SerialStudy", &StoredSettings::SerialStudy},
                           {LAY, "SerialBut", &StoredSettings::SerialBut}};
// The oscilloscope window's keys after its two arrays (OsciCB_CH1..4, Osci_Val1..4).
const Keys kOscilloscopeKeys = {
    {CHART, "OsciHeight", &StoredSettings::OsciHeight}, {CHART, "OsciWidth", &StoredSettings::OsciWidth},
    {CHART, "OsciGrid", &StoredSettings::OsciGrid},     {CHART, "OsciPanL", &StoredSettings::OsciPanL},
    {CHART, "OsciPanT", &StoredSettings::OsciPanT},     {CHART, "OsciTimer", &StoredSettings::OsciTimer}};
// Zero is a valid position for X1Pos and X2Pos, so only negative values are held back. Y1Pos is
// not in this table because it is read but never written.
const Keys kAxisKeys = {{CHART, "X1Pos", &StoredSettings::X1Pos, WriteWhen::NotNegative},
                        {CHART, "X2Pos", &StoredSettings::X2Pos, WriteWhen::NotNegative},
                        {CHART, "MaxY", &StoredSettings::MaxY},
                        {CHART, "MinY", &StoredSettings::MinY},
                        {CHART, "MaxX", &StoredSettings::MaxX}};
const Keys kReportKeys = {{REPORT, "ReportSite", &StoredSettings::ReportSite},
                          {REPORT, "ReportOperator", &StoredSettings::ReportOperator}};
// Read, never written by the program.
const Keys kReadOnlyKeys = {{SYS, "Company", &StoredSettings::Company},
                            {SYS, "CompanyE", &StoredSettings::CompanyE},
                            {SYS, "FontTTF", &StoredSettings::FontTTF},
                            {SYS, "lastName", &StoredSettings::lastName},
                            {CHART, "Y1Pos", &StoredSettings::Y1Pos}};
// Kept apart from the table above so that writing the group cannot touch these keys. lastName is
// listed here as well, so re-reading the "Serial" set alone refreshes it too.
const Keys kReadoutReadOnlyKeys = {{LAY, "SerialPrint", &StoredSettings::SerialPrint},
                                   {SYS, "lastName", &StoredSettings::lastName}};

template <class T> T& fieldOf(StoredSettings& s, T StoredSettings::*m) {
    return s.*m;
}
template <class T> const T& fieldOf(const StoredSettings& s, T StoredSettings::*m) {
    return s.*m;
}
// These members live in the global preferences(), not in the settings object, which is why that
// argument is ignored. Reading a table therefore changes the preferences at once, and writing
// takes their current values.
template <class T> T& fieldOf(const StoredSettings&, T Preferences::*m) {
    return preferences().*m;
}

// The current value is passed as the default, so a missing key leaves the field unchanged. The
// integer and string readers below work the same way.
void readValue(const IniFile& ini, const Key& k, bool& v) {
    v = ini.readBool(k.section, QLatin1String(k.name), v);
}
void readValue(const IniFile& ini, const Key& k, int& v) {
    v = ini.readInteger(k.section, QLatin1String(k.name), v);
}
void readValue(const IniFile& ini, const Key& k, QString& v) {
    v = ini.readString(k.section, QLatin1String(k.name), v);
}
void writeValue(IniFile& ini, const Key& k, bool v) {
    ini.writeBool(k.section, QLatin1String(k.name), v);
}
// Skipping a write does not remove the key: whatever the file held before stays there and is read
// again next time.
void writeValue(IniFile& ini, const Key& k, int v) {
    if (k.when == WriteWhen::Positive && v <= 0) return;
    if (k.when == WriteWhen::NotNegative && v < 0) return;
    // Compared with the marker rather than by sign, so a window position that is negative for
    // another reason is still stored.
    if (k.when == WriteWhen::Placed && v == StoredSettings::kNoPlace) return;
    ini.writeInteger(k.section, QLatin1String(k.name), v);
}
void writeValue(IniFile& ini, const Key& k, const QString& v) {
    ini.writeString(k.section, QLatin1String(k.name), v);
}

// The lambda is compiled once for each member type in Field, and overload resolution then selects
// fieldOf() and readValue(). A new type in the variant needs matching overloads of both, and of
// writeValue() too.
void readKeys(const IniFile& ini, StoredSettings& s, const Keys& keys) {
    for (const Key& k : keys)
        std::visit([&](auto m) { readValue(ini, k, fieldOf(s, m)); }, k.field);
}
void writeKeys(IniFile& ini, const StoredSettings& s, const Keys& keys) {
    for (const Key& k : keys)
        std::visit([&](auto m) { writeValue(ini, k, fieldOf(s, m)); }, k.field);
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
    readKeys(ini, *this, kMainFormKeys);
    readKeys(ini, *this, kLayoutKeys);
    readKeys(ini, *this, kReadOnlyKeys);
    // One read request carries at most 30 registers; anything else would make malformed requests.
    MaxLen = std::clamp(MaxLen, 1, 30);
    // The raw text is kept beside the decoded scales because writing the group back needs both.
    Analog = ini.readString(SYS, QStringLiteral("Analog"), Analog);
    analogScales = decodeAnalog(Analog);

    // Has to come before the device keys are read, so that a file without a COM key ends up with
    // the platform's usual port. A name already set is kept as the default instead.
    if (COM.isEmpty()) COM = defaultPort();
    readKeys(ini, *this, kDeviceKeys);

    DispGrid = ini.readString(LAY, QStringLiteral("DispGrid"), DispGrid);
    // Shares readFormSet() with callers that reload a single window's values. All five selectors
    // are known there, so the result needs no check.
    for (const char* selector : {"Keyboard", "Debug", "fault", "Serial", "Osci"})
        readFormSet(ini, QLatin1String(selector));
    readKeys(ini, *this, kAxisKeys);

    // Cleared first, since the loop appends and a second readAll() would otherwise double the
    // list.
    RegisterWindows.clear();
    // A Count of -3 gives 0 and one of 5000 gives 32.
    const int windows =
        std::clamp(ini.readInteger(REGISTERS, QStringLiteral("Count"), 0), 0, kMaxRegisterWindows);
    // Keys run from Window1. Empty lines are passed over, so the list can end up shorter than
    // Count.
    for (int i = 1; i <= windows; ++i) {
        const QString line = ini.readString(REGISTERS, QStringLiteral("Window%1").arg(i), QString());
        if (!line.isEmpty()) RegisterWindows << line;
    }
    readKeys(ini, *this, kReportKeys);
}

// Re-reads the values of one window without disturbing the rest. Selectors are case-sensitive, and
// an unknown one returns false with nothing changed.
bool StoredSettings::readFormSet(const IniFile& ini, const QString& selector) {
    if (selector == QLatin1String("Keyboard")) {
        readKeys(ini, *this, kParamListKeys);
    } else if (selector == QLatin1String("Osci")) {
        for (int i = 0; i < 4; ++i) {
            // Held to the range of one byte: 300 becomes 255 and -1 becomes 0.
            Osci_Val[size_t(i)] =
                std::clamp(ini.readInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]), 0, 255);
            OsciCB_CH[size_t(i)] = ini.readBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        }
        readKeys(ini, *this, kOscilloscopeKeys);
    } else if (selector == QLatin1String("Debug")) {
        readKeys(ini, *this, kBatchWriteKeys);
    } else if (selector == QLatin1String("fault")) {
        readKeys(ini, *this, kFaultLogKeys);
    } else if (selector == QLatin1String("Serial")) {
        readKeys(ini, *this, kReadoutKeys);
        readKeys(ini, *this, kReadoutReadOnlyKeys);
    } else {
        return false;
    }
    return true;
}

// Takes exactly one bit per call. A mask with two bits set matches no case and writes nothing, so
// callers go through the bits one at a time.
void StoredSettings::writeGroup(IniFile& ini, uint16_t bit) const {
    switch (bit) {
    case chg::MainForm:
        writeKeys(ini, *this, kMainFormKeys);
        break;
    // This bit covers two keys in different sections, so a change to the analog scales has to set
    // it as well.
    case chg::DispGrid:
        ini.writeString(LAY, QStringLiteral("DispGrid"), DispGrid);
        ini.writeString(SYS, QStringLiteral("Analog"), analogTextToStore(Analog, analogScales));
        break;
    case chg::FaultLog:
        writeKeys(ini, *this, kFaultLogKeys);
        break;
    case chg::BatchWrite:
        writeKeys(ini, *this, kBatchWriteKeys);
        break;
    case chg::ParamList:
        writeKeys(ini, *this, kParamListKeys);
        break;
    case chg::Readout:
        writeKeys(ini, *this, kReadoutKeys);
        break;
    case chg::Device:
        writeKeys(ini, *this, kDeviceKeys);
        break;
    case chg::Layout:
        writeKeys(ini, *this, kLayoutKeys);
        break;
    case chg::Chart:
        for (int i = 0; i < 4; ++i)
            ini.writeBool(CHART, n("OsciCB_CH", i), OsciCB_CH[size_t(i)]);
        for (int i = 0; i < 4; ++i)
            ini.writeInteger(CHART, n("Osci_Val", i), Osci_Val[size_t(i)]);
        // The axis keys belong to this group too, so moving an axis is saved only when the Chart
        // bit is set.
        writeKeys(ini, *this, kOscilloscopeKeys);
        writeKeys(ini, *this, kAxisKeys);
        break;
    case chg::Registers: {
        // A file that never had register windows stays as it was.
        if (RegisterWindows.isEmpty() && !ini.sectionExists(REGISTERS)) break;
        // Lines beyond the new count are emptied, so a shorter list never leaves old windows behind.
        const int before = ini.readInteger(REGISTERS, QStringLiteral("Count"), 0);
        // The old count must be taken before this line replaces it.
        ini.writeInteger(REGISTERS, QStringLiteral("Count"), int(RegisterWindows.size()));
        // Going from 5 windows to 2 runs the loop five times: Window1 and Window2 get their text,
        // and Window3 to Window5 become empty because value() returns an empty string past the
        // end. The old count is capped, so a damaged one cannot add thousands of keys.
        for (int i = 0; i < std::max(int(RegisterWindows.size()), std::min(before, kMaxRegisterWindows)); ++i)
            ini.writeString(REGISTERS, QStringLiteral("Window%1").arg(i + 1), RegisterWindows.value(i));
        break;
    }
    case chg::Report:
        writeKeys(ini, *this, kReportKeys);
        break;
    default: // Labels and Channels are files of their own
        break;
    }
}

// Stores the limits as whole hundredths, maximum first: 12.5 becomes 1250 and -0.5 becomes -50.
// Rounding matters because 0.29 * 100 falls just below 29 in floating point and truncation would
// give 28. No change bit is set here, so that is up to the caller.
void StoredSettings::setAxis(double maxValue, double minValue) {
    MaxY = int(std::lround(maxValue * 100.0));
    MinY = int(std::lround(minValue * 100.0));
}
