#pragma once
// The oscilloscope window: records up to four registers of one drive on every reply the
// scheduler dispatches, draws them on the chart, measures them between two cursors, and saves
// and opens wave files. The rules live in ScopeRecording, WaveFile and Measurements; this window
// binds them to the chart, the buttons and the measurement grid.

#include "ChannelList.h"
#include "Measurements.h"
#include "ScopeChart.h"
#include "ScopeLog.h"
#include "ScopeRecording.h"
#include "ScopeToolbar.h"
#include "WindowEvents.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class ChannelSettingsDialog;
class Device;
class WindowHost;
class QFileInfo;
class QFrame;
class QLabel;
class QRadioButton;
class QTableWidget;
class QToolButton;

class OscilloscopeWindow : public QWidget {
    Q_OBJECT
public:
    explicit OscilloscopeWindow(WindowHost* host, QWidget* parent = nullptr);
    ~OscilloscopeWindow() override;

    // Shows the window (not modal) for the host's current device.
    void open();
    // At program exit: the layout into the stored settings and, when a record was stored, the
    // channel file.
    void collectLayout();

    // Handlers, public for the tests.
    void onStartStop();
    void onReply(const ReplyEvent& event);
    void onDrawTick();
    void onSaveWave();
    void onOpenWave();
    void onExportCsv();
    void onSavePicture();
    // The chart with its legend and the recording's title, as "Save picture" writes it, while
    // the window shows a recording (recorded or opened from a wave file); null otherwise.
    QPixmap recordingPicture();
    void onGridDoubleClicked(int row, int column);
    void onCursorButton();
    void onCursorKind();
    void onHidePanel();
    void onRaiseTop();
    void onLowerBottom();
    void onAutoScale();
    void onZoomIn();
    void onZoomOut();
    void onScrollBack();
    void onScrollForward();

    bool recording() const { return m_rec.recording(); }
    // The program ends (the main window closes, SIGTERM): a recording stops, the polling it
    // trimmed comes back, and the window closes without asking.
    void endForShutdown();
    ScopeRecording& recordingState() { return m_rec; }
    ScopeChart* chart() const { return m_chart; }
    QTableWidget* grid() const { return m_grid; }
    const ChannelList& channels() const { return m_channels; }
    ChannelSettingsDialog* channelSettings() const { return m_settings; }
    const ScopeLog& log() const { return m_log; }
    std::array<int, 2> cursorPixels() const { return {m_cursorPixel[0], m_cursorPixel[1]}; }
    // Time source of the recording in milliseconds; tests replace it.
    std::function<int64_t()> clock;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildPanel();
    void applyLanguage();
    void firstShow();
    void placeChartButtons();
    void fitPanelToGrid();
    void keepPanelInside();
    void reservePanelBand();
    void fillChannelGrid();
    void applyChannel(int channel);
    void applyShownCurves();
    void applyWidth(int requested);
    void refreshCursors();
    void placeCursors();
    // The visible span of the bottom axis and its time labels.
    int shownSpan() const;
    void updateBottomAxis();
    // The measurement rows and the cursor time readout, for what the chart now shows.
    void updateReadings();
    // After a zoom or an opened file: the curves, cursors, labels and readings anew.
    void showWindowAfterChange();
    void afterScroll();
    void showHoverReadout(QMouseEvent* event);
    // The title line of an exported picture: the drive and the start of the recording, or the
    // wave file it was opened from.
    QString recordingTitle(const Device* dev, const QFileInfo& file) const;
    void measureAll();
    void onChartPress(QMouseEvent* event);
    void onChartMove(QMouseEvent* event);
    void onChartRelease(QMouseEvent* event);
    void moveVerticalCursor(int x);
    void moveHorizontalCursor(int y);
    void writeRow(int channel, const measure::Row& row);
    void editChannel(int channel);
    void onChannelStored(int index);
    void onDrawIntervalChanged(int ms);
    bool channelShown(int channel) const;
    bool anyCurveWithPoints() const;
    QString dataFolder() const;
    void startLog();
    // Stops the recording and its log (if one runs).
    void stopRecording();
    // Ends a running log and says in the status bar where it went and what it holds.
    void stopLog();
    void onLogToggled(bool on);
    // True when path does not exist or the user agrees to replace it.
    bool mayReplace(const QString& path);
    int64_t nowMs() const;
    void setElapsedLabel(int64_t ms);

    WindowHost* m_host;
    ScopeRecording m_rec;
    ScopeLog m_log;
    ChannelList m_channels;
    channelfile::Unread m_unread; // what the channel file held beyond what was loaded
    QString m_channelFileProblem; // told once the window is on screen
    std::array<int, scope::kChannels> m_recordIndex{};
    std::array<bool, scope::kChannels> m_switchedOn{true, true, true, true};
    scope::LeftAxis m_axis;
    QPointer<Device> m_dev;
    WindowEventsLease m_events;
    QTimer m_drawTimer;
    QElapsedTimer m_elapsed;
    QString m_recordingTitle;

    ScopeToolbar* m_toolbar = nullptr;
    ScopeChart* m_chart = nullptr;
    QFrame* m_panel = nullptr;
    QRadioButton* m_verticalRadio = nullptr;
    QRadioButton* m_horizontalRadio = nullptr;
    QLabel* m_elapsedLabel = nullptr; // elapsed recording time
    QLabel* m_timeLabel = nullptr;    // cursor time readout
    QToolButton* m_panelClose = nullptr;
    QTableWidget* m_grid = nullptr;
    ChannelSettingsDialog* m_settings = nullptr;

    ScopeChart::Cursors m_cursorKind = ScopeChart::Cursors::Vertical;
    std::array<int, 2> m_cursorPixel{}; // columns of the vertical cursors, from their samples
    std::array<int, 2> m_cursorRow{};   // rows of the horizontal cursors, from their levels
    int m_selectedCursor = 0;           // 0 none, 1 first, 2 second
    bool m_dragging = false;
    QPoint m_panelGrab{-1, -1};
    bool m_firstShow = true;
    bool m_applyingLayout = false;
};
