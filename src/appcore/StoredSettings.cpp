/*
 * Moves values between the settings file and the groups of StoredSettings by walking one table of
 * keys. A row holds a section, a key, a write condition and two functions that find the group and
 * the field in the StoredSettings object passed in. The field comes back as a typed pointer, and
 * its type selects the readValue or writeValue overload that does the transfer. Reading goes past
 * update(), so it leaves the change marks alone; writing consults the marks but does not clear
 * them, which is left to forgetChanges().
 */
#include "StoredSettings.h"
#include "Preferences.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <variant>
#include <vector>

namespace {
const QString SYS = QStringLiteral("SYS");
const QString DEV = QStringLiteral("Device");
const QString LAY = QStringLiteral("LayOut");
const QString CHART = QStringLiteral("CHART");
const QString REGISTERS = QStringLiteral("Registers");
const QString REPORT = QStringLiteral("Report");
// More register windows than this are not reopened (a damaged count cannot open thousands).
constexpr int kMaxRegisterWindows = 32;

// Positive, NotNegative and Placed are tested only by the int overload of writeValue; on a key of
// another type they would act like Always. Never is tested earlier, in SettingsKeyTable::write. A
// value held back is not erased: the file keeps what it had under that key.
enum class WriteWhen { Always, Positive, NotNegative, Placed, Never };
// Whether a window's first showing reads the key again (reloadWindowSettings).
enum class AtShow { Reread, Keep };

// One element of a fixed array of a group (the oscilloscope's four channels).
template <class V, class T> struct Element {
    // C++ has no member pointer to one element of an array member, so the array's member pointer
    // and the index travel together until fieldIn joins them with an object. The index is not
    // checked and must be 0 to 3.
    std::array<T, 4> V::*array;
    int index;
};
template <class V, class T> Element<V, T> at(std::array<T, 4> V::*array, int index) {
    return {array, index};
}

// A field of a group (or of preferences(), for the two values written with a group).
template <class V>
using Member = std::variant<bool V::*, int V::*, QString V::*, StoredAnalogScales V::*, QStringList V::*,
                            Element<V, bool>, Element<V, int>, bool Preferences::*, QString Preferences::*>;
using FieldRef = std::variant<bool*, int*, QString*, StoredAnalogScales*, QStringList*>;

// One row as typed in the table. The defaults let a row name only what differs from "write always,
// read again at show". The section is a reference, so it must name a string that lives until add()
// has copied it into a StoredKey.
template <class V> struct Entry {
    const QString& section;
    const char* name;
    Member<V> member;
    WriteWhen when = WriteWhen::Always;
    AtShow show = AtShow::Reread;
};

// One key of the file, bound to its group and field.
struct StoredKey {
    QString section;
    const char* name;
    WriteWhen when;
    AtShow show;
    // Returns the group by its base class, which is enough to ask for its mark and to recognise it
    // by address, whatever values it holds.
    std::function<const SettingsGroupState&(const StoredSettings&)> group;
    // Looks the address up at each call. Nothing in the table points into a particular
    // StoredSettings, so the table stays usable after the settings object has been replaced.
    std::function<FieldRef(StoredSettings&)> field;
};
using StoredKeys = std::vector<StoredKey>;

template <class V, class T> T* fieldIn(V& v, T V::*m) {
    return &(v.*m);
}
template <class V, class T> T* fieldIn(V& v, Element<V, T> e) {
    return &(v.*e.array)[size_t(e.index)];
}
// The group is ignored here: the two preferences() values live outside StoredSettings and only
// share the group's mark and its place in the table. Reading the group therefore overwrites them
// too.
template <class V, class T> T* fieldIn(V&, T Preferences::*m) {
    return &(preferences().*m);
}

// The scalar overloads pass the current value as the fallback, so a missing key leaves the field
// as it is. At start-up that is the default from the header; at a later reread it is whatever the
// run has put there.
void readValue(const IniFile& ini, const StoredKey& k, bool* v) {
    *v = ini.readBool(k.section, QLatin1String(k.name), *v);
}
void readValue(const IniFile& ini, const StoredKey& k, int* v) {
    *v = ini.readInteger(k.section, QLatin1String(k.name), *v);
}
void readValue(const IniFile& ini, const StoredKey& k, QString* v) {
    *v = ini.readString(k.section, QLatin1String(k.name), *v);
}
void readValue(const IniFile& ini, const StoredKey& k, StoredAnalogScales* v) {
    v->text = ini.readString(k.section, QLatin1String(k.name), v->text);
    // Decoded from the text just read, so that text and scales agree; writeValue hands both to
    // analogTextToStore to obtain the text for the file.
    v->scales = decodeAnalog(v->text);
}
// A numbered list: Count, then <name>1..<name>Count.
void readValue(const IniFile& ini, const StoredKey& k, QStringList* v) {
    // Unlike a scalar, the list is replaced and not kept when its keys are missing: with no Count
    // it ends up empty.
    v->clear();
    const int count =
        std::clamp(ini.readInteger(k.section, QStringLiteral("Count"), 0), 0, kMaxRegisterWindows);
    for (int i = 1; i <= count; ++i) {
        // The numbering in the file starts at 1. Empty lines are skipped, so the list can be
        // shorter than Count: with Count=3 and an empty Window2 it gets two entries, and the next
        // write numbers them 1 and 2.
        const QString line = ini.readString(k.section, QLatin1String(k.name) + QString::number(i), QString());
        if (!line.isEmpty()) *v << line;
    }
}

void writeValue(IniFile& ini, const StoredKey& k, const bool* v) {
    ini.writeBool(k.section, QLatin1String(k.name), *v);
}
void writeValue(IniFile& ini, const StoredKey& k, const int* v) {
    if (k.when == WriteWhen::Positive && *v <= 0) return;
    if (k.when == WriteWhen::NotNegative && *v < 0) return;
    // Compared with the marker and not with zero, because a window on a screen to the left of the
    // main one has a negative but valid position.
    if (k.when == WriteWhen::Placed && *v == MainWindowSettings::kNoPlace) return;
    ini.writeInteger(k.section, QLatin1String(k.name), *v);
}
void writeValue(IniFile& ini, const StoredKey& k, const QString* v) {
    ini.writeString(k.section, QLatin1String(k.name), *v);
}
void writeValue(IniFile& ini, const StoredKey& k, const StoredAnalogScales* v) {
    ini.writeString(k.section, QLatin1String(k.name), analogTextToStore(v->text, v->scales));
}
void writeValue(IniFile& ini, const StoredKey& k, const QStringList* v) {
    // A file that never had the list stays as it was.
    if (v->isEmpty() && !ini.sectionExists(k.section)) return;
    // Lines beyond the new count are emptied, so a shorter list never leaves old lines behind.
    const int before = ini.readInteger(k.section, QStringLiteral("Count"), 0);
    // The old Count must have been fetched before this line overwrites it, as it tells how many
    // old lines may need emptying.
    ini.writeInteger(k.section, QStringLiteral("Count"), int(v->size()));
    const int lines = std::max(int(v->size()), std::min(before, kMaxRegisterWindows));
    for (int i = 0; i < lines; ++i)
        ini.writeString(k.section, QLatin1String(k.name) + QString::number(i + 1), v->value(i));
}
} // namespace

// Pairs the file's keys with the groups' fields. A friend of SettingsGroup: the only code that
// changes values without going through update or remember (reading the file is no change).
struct SettingsKeyTable {
    template <class V> static V& values(SettingsGroup<V>& group) { return group.m_values; }

    // type_identity_t keeps the braced rows out of template deduction, so V is already settled
    // when they are converted to Entry<V>. A row whose field belongs to another group's struct
    // then fails to compile.
    template <class V>
    static void add(StoredKeys& keys, SettingsGroup<V> StoredSettings::*group,
                    std::type_identity_t<std::initializer_list<Entry<V>>> entries) {
        for (const Entry<V>& e : entries) {
            // The lambdas capture member pointers by value, because the rows themselves are
            // temporaries that are gone once add() returns.
            keys.push_back(
                {e.section, e.name, e.when, e.show,
                 [group](const StoredSettings& s) -> const SettingsGroupState& { return s.*group; },
                 [group, member = e.member](StoredSettings& s) -> FieldRef {
                     V& v = values(s.*group);
                     return std::visit([&v](auto m) -> FieldRef { return fieldIn(v, m); }, member);
                 }});
        }
    }

    // Every key, group by group in the order in which shutdown writes them.
    static const StoredKeys& keys() {
        // Built once, on the first call, and constant from then on. A new stored value needs a row
        // here; without one it is neither read nor written.
        static const StoredKeys table = [] {
            using S = StoredSettings;
            using M = MainWindowSettings;
            using L = LayoutSettings;
            using R = ReadoutSettings;
            using O = OscilloscopeSettings;
            StoredKeys k;
            // FormLeft and FormTop are held back while they are still kNoPlace, so that a place
            // that was never set does not reach the file as a real coordinate.
            add<M>(k, &S::mainWindow,
                   {{SYS, "ShowTree", &M::treeShown},
                    {SYS, "TreeWidth", &M::treeWidth},
                    {SYS, "PanelLeft", &M::serialPanelLeft},
                    {SYS, "PanelTop", &M::serialPanelTop},
                    {SYS, "FormHeight", &M::height},
                    {SYS, "FormWidth", &M::width},
                    {SYS, "FormLeft", &M::left, WriteWhen::Placed},
                    {SYS, "FormTop", &M::top, WriteWhen::Placed},
                    {SYS, "FunPrefix", &Preferences::functionPrefix}});
            add<MonitorSettings>(k, &S::monitor,
                                 {{LAY, "DispGrid", &MonitorSettings::columnWidths},
                                  {SYS, "Analog", &MonitorSettings::analogScales}});
            add<FaultLogSettings>(k, &S::faultLog,
                                  {{LAY, "faultHei", &FaultLogSettings::height},
                                   {LAY, "faultWid", &FaultLogSettings::width},
                                   {LAY, "faultGrid", &FaultLogSettings::columnWidths}});
            add<BatchSettings>(k, &S::batch,
                               {{LAY, "DebugHei", &BatchSettings::height},
                                {LAY, "DebugWid", &BatchSettings::width},
                                {LAY, "DebugTime", &BatchSettings::interval},
                                {LAY, "DebugGrid", &BatchSettings::columnWidths}});
            add<ParameterListSettings>(k, &S::parameterList,
                                       {{LAY, "DlgHeight", &ParameterListSettings::height},
                                        {LAY, "DlgWidth", &ParameterListSettings::width},
                                        {LAY, "DlgInd", &ParameterListSettings::groupIndex},
                                        {LAY, "DlgGrid", &ParameterListSettings::columnWidths}});
            // The last two rows are read like the others, but a change elsewhere in the readout
            // group does not write them back.
            add<R>(k, &S::readout,
                   {{LAY, "SerialHeight", &R::height},
                    {LAY, "SerialWidth", &R::width},
                    {LAY, "SerialGrid", &R::columnWidths},
                    {SYS, "SerialShow", &R::onlyModified},
                    {SYS, "SerialPower", &R::modelParameters},
                    {SYS, "SerialFactory", &R::factoryCalibration},
                    {SYS, "SerialStudy", &R::learnedParameters},
                    {LAY, "SerialBut", &R::exportCaption},
                    {LAY, "SerialPrint", &R::workbookLayout, WriteWhen::Never},
                    {SYS, "lastName", &R::workbookFlavour, WriteWhen::Never}});
            add<StoredLinkSettings>(k, &S::link,
                                    {{DEV, "COM", &StoredLinkSettings::port},
                                     {DEV, "BandRate", &StoredLinkSettings::baudRate},
                                     {DEV, "Parity", &StoredLinkSettings::parity},
                                     {DEV, "StopBits", &StoredLinkSettings::stopBits},
                                     {DEV, "TimeMs", &StoredLinkSettings::pollIntervalMs},
                                     {DEV, "OutTimeMs", &StoredLinkSettings::readIntervalMs},
                                     {DEV, "FaseSend", &StoredLinkSettings::fastSend}});
            // A colour of 0 or below is not written, so the file keeps its earlier colour. The
            // english row refers to preferences(), so changing that value does not mark this group
            // by itself; markChanged() has to be called for it.
            add<L>(k, &S::layout,
                   {{SYS, "Stretch", &L::stretchBackground},
                    {SYS, "English", &Preferences::english},
                    {SYS, "Background", &L::backgroundPicture},
                    {SYS, "FormMax", &L::startMaximised},
                    {SYS, "inParam", &L::showImport},
                    {SYS, "keyBoard", &L::showKeyboard},
                    {SYS, "oscill", &L::showOscilloscope},
                    {SYS, "fault", &L::showFaultLog},
                    {SYS, "MaxLen", &L::maxRegistersPerRead},
                    {SYS, "colorBG", &L::desktopColour, WriteWhen::Positive}});
            // The cursor, axis and record width rows are marked Keep: reread() passes over them,
            // so they hold the values of this run when the window reads its group again. A cursor
            // still at -1 is not written.
            add<O>(k, &S::oscilloscope,
                   {{CHART, "OsciCB_CH1", at(&O::channelsShown, 0)},
                    {CHART, "OsciCB_CH2", at(&O::channelsShown, 1)},
                    {CHART, "OsciCB_CH3", at(&O::channelsShown, 2)},
                    {CHART, "OsciCB_CH4", at(&O::channelsShown, 3)},
                    {CHART, "Osci_Val1", at(&O::channelRecords, 0)},
                    {CHART, "Osci_Val2", at(&O::channelRecords, 1)},
                    {CHART, "Osci_Val3", at(&O::channelRecords, 2)},
                    {CHART, "Osci_Val4", at(&O::channelRecords, 3)},
                    {CHART, "OsciHeight", &O::height},
                    {CHART, "OsciWidth", &O::width},
                    {CHART, "OsciGrid", &O::columnWidths},
                    {CHART, "OsciPanL", &O::panelLeft},
                    {CHART, "OsciPanT", &O::panelTop},
                    {CHART, "OsciTimer", &O::drawIntervalMs},
                    {CHART, "X1Pos", &O::cursor1X, WriteWhen::NotNegative, AtShow::Keep},
                    {CHART, "X2Pos", &O::cursor2X, WriteWhen::NotNegative, AtShow::Keep},
                    {CHART, "MaxY", &O::axisTopHundredths, WriteWhen::Always, AtShow::Keep},
                    {CHART, "MinY", &O::axisBottomHundredths, WriteWhen::Always, AtShow::Keep},
                    {CHART, "MaxX", &O::recordWidth, WriteWhen::Always, AtShow::Keep},
                    {CHART, "Y1Pos", &O::cursorY, WriteWhen::Never, AtShow::Keep}});
            // Stored as Count and Window1..WindowN.
            add<RegisterWindowSettings>(k, &S::registerWindows,
                                        {{REGISTERS, "Window", &RegisterWindowSettings::windows}});
            add<ReportSettings>(k, &S::report,
                                {{REPORT, "ReportSite", &ReportSettings::site},
                                 {REPORT, "ReportOperator", &ReportSettings::operatorName}});
            // All rows are Never, so these keys stay untouched in the file even if the group were
            // marked as changed.
            add<BrandingSettings>(k, &S::branding,
                                  {{SYS, "Company", &BrandingSettings::title, WriteWhen::Never},
                                   {SYS, "CompanyE", &BrandingSettings::titleEnglish, WriteWhen::Never},
                                   {SYS, "FontTTF", &BrandingSettings::fontFile, WriteWhen::Never}});
            return k;
        }();
        return table;
    }

    // The visit resolves the field to its real pointer type, which picks the matching readValue. A
    // new field type needs an alternative in Member and FieldRef and an overload of both readValue
    // and writeValue.
    static void read(const IniFile& ini, StoredSettings& s, const StoredKey& k) {
        std::visit([&](auto* v) { readValue(ini, k, v); }, k.field(s));
    }
    static void write(IniFile& ini, StoredSettings& s, const StoredKey& k) {
        if (k.when == WriteWhen::Never) return;
        std::visit([&](const auto* v) { writeValue(ini, k, v); }, k.field(s));
    }

    // Values read from the file that the program cannot use as they are.
    static void bringIntoRange(StoredSettings& s) {
        // One read request carries at most 30 registers; anything else would make malformed requests.
        int& perRead = values(s.layout).maxRegistersPerRead;
        // A stored 0 becomes 1 and a stored 200 becomes 30. The correction does not mark the
        // group, so the file keeps its number until something else in the layout group changes.
        perRead = std::clamp(perRead, 1, 30);
        for (int& record : values(s.oscilloscope).channelRecords)
            record = std::clamp(record, 0, 255);
    }
};

QString StoredSettings::defaultPort() {
#ifdef Q_OS_WIN
    return QStringLiteral("COM2");
#else
    return QStringLiteral("/dev/ttyUSB0");
#endif
}

void StoredSettings::readAll(const IniFile& ini) {
    QString& port = SettingsKeyTable::values(link).port;
    // Must come before the loop: the port serves as the fallback for its own key, so the
    // platform's default has to be in place by then. A port that is already set is kept.
    if (port.isEmpty()) port = defaultPort();
    for (const StoredKey& k : SettingsKeyTable::keys())
        SettingsKeyTable::read(ini, *this, k);
    SettingsKeyTable::bringIntoRange(*this);
}

// The group is recognised by its address, so it must be a member of this very object; a copy of a
// group would match no row and nothing would be read.
void StoredSettings::reread(const IniFile& ini, const SettingsGroupState& group) {
    for (const StoredKey& k : SettingsKeyTable::keys())
        if (k.show == AtShow::Reread && &k.group(*this) == &group) SettingsKeyTable::read(ini, *this, k);
    // Covers the whole object and not only the group just read; values already in range come
    // through unchanged.
    SettingsKeyTable::bringIntoRange(*this);
}

// A marked group is written with all its writable keys, including values that were only
// remembered. The marks stay set, so a second call writes the same groups again.
void StoredSettings::writeChanged(IniFile& ini) {
    for (const StoredKey& k : SettingsKeyTable::keys())
        if (k.group(*this).isChanged()) SettingsKeyTable::write(ini, *this, k);
}

// Finds the row whose field has this address and writes it whether or not the group is marked,
// leaving the mark as it is. The write conditions still apply, and a field without a row writes
// nothing.
void StoredSettings::writeKeyOf(IniFile& ini, const void* field) {
    for (const StoredKey& k : SettingsKeyTable::keys())
        if (std::visit([field](const auto* v) -> bool { return v == field; }, k.field(*this)))
            SettingsKeyTable::write(ini, *this, k);
}

void StoredSettings::forgetChanges() {
    // The groups are listed by hand, so a new group must be added here as well; otherwise its mark
    // would survive this call.
    for (SettingsGroupState* g : std::initializer_list<SettingsGroupState*>{
             &branding, &mainWindow, &layout, &monitor, &link, &parameterList, &faultLog, &batch, &readout,
             &oscilloscope, &registerWindows, &report})
        g->m_changed = false;
}

bool StoredSettings::anyChanged() const {
    const StoredKeys& keys = SettingsKeyTable::keys();
    // Asks through the rows and not through the groups, so a group counts only if it has at least
    // one key in the table.
    return std::any_of(keys.begin(), keys.end(),
                       [this](const StoredKey& k) { return k.group(*this).isChanged(); });
}

void OscilloscopeSettings::setAxis(double maxValue, double minValue) {
    // Rounded because a product can fall just short of the whole number: 0.29 * 100.0 gives
    // 28.999..., which a plain cast would turn into 28 where lround gives 29.
    axisTopHundredths = int(std::lround(maxValue * 100.0));
    axisBottomHundredths = int(std::lround(minValue * 100.0));
}
