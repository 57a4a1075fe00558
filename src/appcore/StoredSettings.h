#pragma once
// The values kept in the settings file (Lst/SysSet.dll), grouped by the window or purpose they
// serve and named for what they mean, and the record of which groups changed during the run.
//
// Usage: start-up fills shellWorld().settings with readAll(). Anyone reads a value through its
// group:
//     resize(settings.readout->width, settings.readout->height);
// A group's values change only through the group, which records the change; shutdown writes
// the changed groups and nothing else (writeChanged):
//     settings.batch.update([&](BatchSettings& b) { b.interval = text; });  // written at shutdown
//     settings.readout.remember([&](ReadoutSettings& r) { r.columnWidths = text; });
//         // kept for this run; written only when the group is written for a change
//     settings.mainWindow.markChanged();
//         // the live value is in a widget (or in preferences()) and is handed over at shutdown
// A window re-reads its own group when it is first shown (reloadWindowSettings, DevTypes.h), so
// that it starts from what the file says at that moment.
//
// The file's sections, keys and defaults are paired with these fields in one table
// (StoredSettings.cpp), which both reading and writing use; it is the only place where the
// file's key names appear. The table's order is the order in which shutdown writes the keys.

#include "AnalogScale.h"

#include <QString>
#include <QStringList>
#include <array>
#include <climits>

class IniFile;

// Marks whether a group changed during the run.
class SettingsGroupState {
public:
    // For values that live elsewhere while the program runs (a widget that hands them over at
    // shutdown, or preferences()): the group is written at shutdown.
    void markChanged() { m_changed = true; }
    bool isChanged() const { return m_changed; }

private:
    friend struct StoredSettings;
    bool m_changed = false;
};

// One group of values: read by anyone, changed only through update (which marks the group) or
// remember (which does not).
template <class Values> class SettingsGroup : public SettingsGroupState {
public:
    const Values* operator->() const { return &m_values; }
    const Values& operator*() const { return m_values; }
    // Changes values of the group; the group is written at shutdown.
    template <class Change> void update(Change&& change) {
        change(m_values);
        markChanged();
    }
    // Keeps values that follow from the window's state without counting as a change of the
    // user's (the column widths at closing, say): they are written with the group when something
    // else in it changed.
    template <class Change> void remember(Change&& change) { change(m_values); }

private:
    friend struct SettingsKeyTable; // reads and writes the values from and to the file
    Values m_values{};
};

// The analogue scalings: kept as the stored text and decoded (nothing else in the program uses
// them; the text is written back unchanged unless the values were changed).
struct StoredAnalogScales {
    QString text;
    AnalogScales scales{};
};

// The name and look of the program as shipped; read, never written.
struct BrandingSettings {
    QString title = QStringLiteral("远程监控");
    QString titleEnglish = QStringLiteral("Remote monitoring");
    QString fontFile; // a font in Lst/ (name without ".TTF"); empty: the system's font
};

struct MainWindowSettings {
    // left/top hold this until the window's place was first stored (any other value, negative
    // ones too, is a place on some screen).
    static constexpr int kNoPlace = INT_MIN;

    int width = 1100;
    int height = 800;
    int left = kNoPlace; // top-left corner of the window (without its frame)
    int top = kNoPlace;
    bool treeShown = false;
    int treeWidth = 150;
    int serialPanelLeft = 1; // the serial monitor panel's place on the desktop
    int serialPanelTop = 200;
    // Written with this group: preferences().functionPrefix.
};

// The layout window: the desktop's look and the program's options.
struct LayoutSettings {
    QString backgroundPicture; // a picture in Lst/; empty: the desktop colour
    bool stretchBackground = true;
    int desktopColour = 16777215; // Windows colour 0x00BBGGRR; 0: the desktop keeps its own colour
    bool startMaximised = false;  // the main window
    // Which functions the device tree offers.
    bool showImport = true;
    bool showKeyboard = true;
    bool showOscilloscope = true;
    bool showFaultLog = true;
    int maxRegistersPerRead = 12; // 1..30; a stored value outside is brought into range when read
    // Written with this group: preferences().english.
};

// The monitoring grids on the desktop.
struct MonitorSettings {
    QString columnWidths; // grid width text (GridWidths.h)
    StoredAnalogScales analogScales;
};

// The serial link as the serial monitor panel last set it.
struct StoredLinkSettings {
    QString port; // empty until read: "COM2" on Windows, "/dev/ttyUSB0" elsewhere
    int baudRate = 9600;
    QString parity = QStringLiteral("NO check"); // the texts of LinkSettings.h
    QString stopBits = QStringLiteral("1");
    int pollIntervalMs = 80; // the scheduler's interval between requests
    int readIntervalMs = 20; // the port's read interval
    bool fastSend = false;
};

// Windows with a grid keep their size and the grid's column widths (grid width text,
// GridWidths.h) under these names, so that WindowGeometry handles any of them.
struct ParameterListSettings {
    int width = 950;
    int height = 580;
    QString columnWidths;
    int groupIndex = 0; // the parameter group last shown
};

struct FaultLogSettings {
    int width = 950;
    int height = 360;
    QString columnWidths;
};

struct BatchSettings {
    int width = 1078;
    int height = 668;
    QString columnWidths = QStringLiteral("004B014A002B00460044004B0036008E00740001");
    QString interval = QStringLiteral("200"); // ms between writes, as typed
};

struct ReadoutSettings {
    int width = 950;
    int height = 580;
    QString columnWidths;
    QString exportCaption; // the export button's last kind; empty: the text export
    // The export's check boxes.
    bool onlyModified = true;
    bool modelParameters = true;
    bool factoryCalibration = true;
    bool learnedParameters = true;
    // Read, never written:
    int workbookLayout = 3582; // the workbook export's sheet layout word
    int workbookFlavour = 0;   // 0: the program's own ".bin" workbook, otherwise ".xlsx"
};

struct OscilloscopeSettings {
    int width = 950;
    int height = 450;
    QString columnWidths;
    std::array<int, 4> channelRecords{}; // each channel's record in the channel file, 0..255
    std::array<bool, 4> channelsShown{true, true, true, true};
    int panelLeft = 390; // the channel panel's place in the window
    int panelTop = 0;
    int drawIntervalMs = 500;
    int cursor1X = -1;           // pixels; -1: not stored, the window uses a third of its width
    int cursor2X = -1;           // -1: not stored, twice cursor1X
    int cursorY = -1;            // -1: not stored, a third of the window's height; read, never written
    int axisTopHundredths = 999; // vertical axis bounds x 100
    int axisBottomHundredths = 100;
    int recordWidth = 100;

    // Vertical axis bounds as the oscilloscope uses them (999 gives 9.99).
    double axisMax() const { return axisTopHundredths / 100.0; }
    double axisMin() const { return axisBottomHundredths / 100.0; }
    void setAxis(double maxValue, double minValue); // stores both x 100, rounded
};

// The register windows open at shutdown, reopened at start: one line each
// ("1,3,0x3000,10,1000,unsigned,ABCD[,stopped]").
struct RegisterWindowSettings {
    QStringList windows;
};

struct ReportSettings {
    QString site;         // site or project named on every report
    QString operatorName; // empty: the login name is proposed
};

struct StoredSettings {
    SettingsGroup<BrandingSettings> branding;
    SettingsGroup<MainWindowSettings> mainWindow;
    SettingsGroup<LayoutSettings> layout;
    SettingsGroup<MonitorSettings> monitor;
    SettingsGroup<StoredLinkSettings> link;
    SettingsGroup<ParameterListSettings> parameterList;
    SettingsGroup<FaultLogSettings> faultLog;
    SettingsGroup<BatchSettings> batch;
    SettingsGroup<ReadoutSettings> readout;
    SettingsGroup<OscilloscopeSettings> oscilloscope;
    SettingsGroup<RegisterWindowSettings> registerWindows;
    SettingsGroup<ReportSettings> report;

    static QString defaultPort();

    // Reads every key (missing keys keep the defaults above).
    void readAll(const IniFile& ini);
    // Reads the keys of one group again (those a window starts from).
    void reread(const IniFile& ini, const SettingsGroupState& group);
    // Writes the keys of the changed groups, group by group in the table's order. Keys of other
    // groups stay in the file as they are.
    void writeChanged(IniFile& ini);
    bool anyChanged() const;
    // Counts every group as unchanged again, as if what is in memory were what the file holds.
    void forgetChanges();
    // Writes the key of one field at once (start-up forgets a background picture that cannot be
    // loaded without waiting for shutdown).
    template <class Values, class T>
    void writeKey(IniFile& ini, const SettingsGroup<Values>& group, T Values::*field) {
        writeKeyOf(ini, &((*group).*field));
    }

private:
    void writeKeyOf(IniFile& ini, const void* field);
};
