/*
 * Builds the button bar and the small chart buttons and turns their clicks into the toolbar's own
 * signals, without acting on them. The calls have an order: the constructor makes the bar,
 * buildChartButtons makes the buttons on the chart, and only then can applyLanguage and
 * placeChartButtons run, since both use the chart buttons' pointers. Apart from those pointers the
 * only state is the log button's check mark.
 */
#include "ScopeToolbar.h"

#include "ScopeChart.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

ScopeToolbar::ScopeToolbar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 3, 4, 3);
    // Creates, names and appends one button, so the order of the calls below is the order from
    // left to right and also the default tab order.
    auto button = [&](QPushButton*& b, const char* name) {
        b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
    };
    button(m_cursorButton, "But_cursor");
    button(m_startButton, "But_OK");
    button(m_saveButton, "SB_Save");
    button(m_openButton, "SB_Open");
    button(m_csvButton, "SB_ExportCsv");
    button(m_pictureButton, "SB_SavePicture");
    button(m_logButton, "CkB_LogFile");
    m_logButton->setCheckable(true);
    bar->addStretch();
    m_cursorButton->setText(QStringLiteral("□"));
    m_cursorButton->setFixedWidth(32);
    connect(m_cursorButton, &QPushButton::clicked, this, &ScopeToolbar::cursorClicked);
    connect(m_startButton, &QPushButton::clicked, this, &ScopeToolbar::startStopClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &ScopeToolbar::saveClicked);
    connect(m_openButton, &QPushButton::clicked, this, &ScopeToolbar::openClicked);
    connect(m_csvButton, &QPushButton::clicked, this, &ScopeToolbar::csvClicked);
    connect(m_pictureButton, &QPushButton::clicked, this, &ScopeToolbar::pictureClicked);
    // toggled rather than clicked, because it carries the new state and also fires when the check
    // mark is changed from code.
    connect(m_logButton, &QPushButton::toggled, this, &ScopeToolbar::logToggled);
}

void ScopeToolbar::buildChartButtons(ScopeChart* chart) {
    m_chart = chart;
    // The button is a child of the chart, so its coordinates are the chart's, while its click
    // comes out as a signal of the toolbar. m_chart must be set before the first call.
    auto tool = [this](QToolButton*& b, const char* name, const QString& text,
                       void (ScopeToolbar::*signal)()) {
        b = new QToolButton(m_chart);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFixedSize(22, 22);
        connect(b, &QToolButton::clicked, this, signal);
    };
    tool(m_upButton, "But_Up", QStringLiteral("∧"), &ScopeToolbar::raiseTopClicked);
    tool(m_downButton, "But_Down", QStringLiteral("∨"), &ScopeToolbar::lowerBottomClicked);
    tool(m_autoButton, "Button2", QStringLiteral("※"), &ScopeToolbar::autoScaleClicked);
    tool(m_leftButton, "But_Left", QStringLiteral("<"), &ScopeToolbar::scrollBackClicked);
    tool(m_rightButton, "But_Right", QStringLiteral(">"), &ScopeToolbar::scrollForwardClicked);
    tool(m_zoomOutButton, "But_dec", QStringLiteral("⊙"), &ScopeToolbar::zoomOutClicked);
    tool(m_zoomInButton, "But_add", QStringLiteral("⊕"), &ScopeToolbar::zoomInClicked);
}

// Sets texts and tooltips again after a language change. The start button's text depends on the
// recording state and is not set here, so showRecording has to be called as well.
void ScopeToolbar::applyLanguage() {
    m_saveButton->setText(tr("save wave"));
    m_openButton->setText(tr("open wave"));
    m_csvButton->setText(tr("Export CSV"));
    m_pictureButton->setText(tr("Save picture"));
    m_logButton->setText(tr("Log to file"));
    m_logButton->setToolTip(tr("While recording, append every sample to a CSV file in Data/"));
    m_leftButton->setToolTip(tr("Waveform moves to the left"));
    m_rightButton->setToolTip(tr("Waveform moves to the right"));
    m_zoomOutButton->setToolTip(tr("X-axis reduce waveform"));
    m_zoomInButton->setToolTip(tr("X-axis amplify waveform"));
    m_autoButton->setToolTip(tr("Y-axis automatic matching with appropriate size"));
    m_startButton->setToolTip(tr("Start/stopping wave recording"));
    m_saveButton->setToolTip(tr("Save wave recording to file"));
    m_openButton->setToolTip(tr("Open wave recording from file"));
    m_csvButton->setToolTip(tr("Export the recording as CSV"));
    m_pictureButton->setToolTip(tr("Save the chart as a PNG picture"));
    m_cursorButton->setToolTip(tr("Display analysis window"));
}

void ScopeToolbar::showRecording(bool recording) {
    m_startButton->setText(recording ? tr("Stop") : tr("Start"));
}

bool ScopeToolbar::logChecked() const {
    return m_logButton->isChecked();
}

void ScopeToolbar::placeChartButtons() {
    const int w = m_chart->width();
    const int h = m_chart->height();
    // For a chart of 800 by 400 the bottom row is at y = 374: the 22 pixel buttons cover 374 to
    // 396 and leave 4 pixels below.
    const int row = h - 26;
    // At a width of 800 the right button starts at 774 and the left one at 750, which leaves 2
    // pixels between them.
    m_rightButton->move(w - 26, row);
    m_leftButton->move(w - 50, row);
    m_zoomOutButton->move(w / 2 - 50, row);
    // The zoom pair straddles the middle: at a width of 800 the buttons start at 350 and 445.
    m_zoomInButton->move(w / 2 - 50 + 95, row);
    m_upButton->move(2, 4);
    m_downButton->move(2, h - 25);
    m_autoButton->move(2, h / 2 - 22);
}
