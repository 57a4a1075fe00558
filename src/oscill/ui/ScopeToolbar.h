#pragma once
// The oscilloscope's controls: the bar above the chart (measurement panel, start/stop, save and
// open a wave file, CSV and picture exports, "Log to file") and the small buttons over the chart
// (raise the top and lower the bottom of the value axis, fit it to the curves, scroll, zoom).
// It says what the user asked for; the window does it.

#include <QFrame>

class QPushButton;
class QToolButton;
class ScopeChart;

class ScopeToolbar : public QFrame {
    Q_OBJECT
public:
    explicit ScopeToolbar(QWidget* parent);
    // The chart's buttons, made on the chart once it exists (after the bar, for the focus order).
    void buildChartButtons(ScopeChart* chart);

    void applyLanguage();
    // The start button says what a press does next.
    void showRecording(bool recording);
    bool logChecked() const;
    // The chart's buttons along its edges, after its size changed.
    void placeChartButtons();

signals:
    void cursorClicked();
    void startStopClicked();
    void saveClicked();
    void openClicked();
    void csvClicked();
    void pictureClicked();
    void logToggled(bool on);
    void raiseTopClicked();
    void lowerBottomClicked();
    void autoScaleClicked();
    void scrollBackClicked();
    void scrollForwardClicked();
    void zoomOutClicked();
    void zoomInClicked();

private:
    ScopeChart* m_chart = nullptr;
    QPushButton* m_cursorButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QPushButton* m_pictureButton = nullptr;
    QPushButton* m_logButton = nullptr; // "Log to file", checkable
    QToolButton* m_upButton = nullptr;
    QToolButton* m_downButton = nullptr;
    QToolButton* m_autoButton = nullptr;
    QToolButton* m_leftButton = nullptr;
    QToolButton* m_rightButton = nullptr;
    QToolButton* m_zoomOutButton = nullptr;
    QToolButton* m_zoomInButton = nullptr;
};
