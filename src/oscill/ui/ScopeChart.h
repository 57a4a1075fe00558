#pragma once
// The oscilloscope's chart: four line curves (black, red, green, blue) at X = 0, 1, 2 …, a
// manual left axis with its own labels, the bottom axis in seconds, a legend that says how each
// shown curve is read on the one value axis, and two cursors drawn as yellow lines with a dark
// edge so they stay visible on white and on every curve colour. Cursor positions are pixels of
// the widget; the window places them from sample positions and levels after every layout
// (afterLayout), so a cursor stays on its sample when the axes or the size change.

#include "ScopeRecording.h"

#include <qcustomplot.h>

#include <array>

class ScopeChart : public QCustomPlot, public CurveSink {
    Q_OBJECT
public:
    enum class Cursors { None = 0, Vertical = 1, Horizontal = 2 };

    explicit ScopeChart(QWidget* parent = nullptr);

    // CurveSink
    int pointCount(int channel) const override;
    void append(int channel, double y) override;
    void setY(int channel, int position, double y) override;
    void clear(int channel) override;
    bool shown(int channel) const override;
    void setShown(int channel, bool on) override;

    // The bottom axis from 0 to span, labelled with the time of each position's sample
    // (firstSample: the number of the sample at position 0 since the recording started).
    void setBottomAxis(int span, double periodMs, int64_t firstSample);
    // The legend text of a curve (empty: the curve has no legend entry).
    void setCurveName(int channel, const QString& name);
    // The chart as a picture with a title line above it (drive, station, time of the recording).
    QPixmap pictureWithTitle(const QString& title);
    void setLeftAxis(const scope::LeftAxis& axis);
    // Curve Y values of a channel, for the measurements.
    std::vector<double> curveValues(int channel) const;

    // Cursors: kind and the two pixel positions (columns for vertical, rows for horizontal).
    void setCursors(Cursors kind, int first, int second);
    QRect plotRect() const { return axisRect()->rect(); }

signals:
    void pressed(QMouseEvent* event);
    void moved(QMouseEvent* event);
    void released(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct CursorLine {
        QCPItemStraightLine* edge;
        QCPItemStraightLine* line;
    };
    CursorLine makeCursor();
    void placeCursor(CursorLine& c, bool vertical, int pixel);
    std::array<QCPGraph*, scope::kChannels> m_graphs{};
    std::array<CursorLine, 2> m_cursors{};
    QSharedPointer<QCPAxisTickerText> m_leftTicker;
    QSharedPointer<QCPAxisTickerText> m_bottomTicker;
};
