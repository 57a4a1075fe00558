/*
 * Draws the four channel curves and keeps the axes, legend entries and the two cursor lines in
 * step with what the caller sets. Samples come in through append and setY, and each curve's X is
 * simply its index, so setBottomAxis can show positions 0 to span and put time texts on them.
 * Apart from pictureWithTitle, the setters do not replot; the caller triggers that once its
 * changes are complete. Mouse events are emitted as signals first and then passed on to
 * QCustomPlot.
 */
#include "ScopeChart.h"

namespace {
// Curve colours: black, red, green and blue (Windows colour value 13376540 = RGB(28, 27, 204)).
const std::array<QColor, scope::kChannels> kCurveColours = {QColor(Qt::black), QColor(Qt::red),
                                                            QColor(0, 128, 0), QColor(28, 27, 204)};
const QColor kAxisColour(128, 0, 0); // maroon
} // namespace

ScopeChart::ScopeChart(QWidget* parent)
    : QCustomPlot(parent), m_leftTicker(new QCPAxisTickerText), m_bottomTicker(new QCPAxisTickerText) {
    setObjectName(QStringLiteral("Chart1"));
    setAntialiasedElements(QCP::aeNone);
    setNoAntialiasingOnDrag(true);
    setMouseTracking(true); // the hover readout needs moves without a button held
    legend->setVisible(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    legend->setFont(small);
    legend->setBrush(QColor(255, 255, 255, 210));
    legend->setBorderPen(QPen(QColor(160, 160, 160)));
    // Inset 0 is the legend, which QCustomPlot places in the axis rect's inset layout by default.
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    for (size_t c = 0; c < m_graphs.size(); ++c) {
        QCPGraph* g = addGraph();
        g->setPen(QPen(kCurveColours[c], 1));
        g->setAdaptiveSampling(true);
        // addGraph puts each new graph in the legend by itself; it is taken out until setCurveName
        // gives it a text.
        g->removeFromLegend();
        m_graphs[c] = g;
    }
    for (QCPAxis* a : {xAxis, yAxis}) {
        a->setBasePen(QPen(kAxisColour));
        a->setTickPen(QPen(kAxisColour));
        a->setSubTickPen(QPen(kAxisColour));
        a->setTickLabelColor(kAxisColour);
        a->grid()->setPen(QPen(QColor(220, 220, 220), 0, Qt::DotLine));
    }
    // Room for the buttons on the chart: left of the value labels and below the time labels.
    yAxis->setPadding(26);
    xAxis->setPadding(24);
    xAxis->setTicker(m_bottomTicker);
    yAxis->setTicker(m_leftTicker);
    setInteractions({}); // no panning; zooming is switched on per press
    for (auto& c : m_cursors)
        c = makeCursor();
}

ScopeChart::CursorLine ScopeChart::makeCursor() {
    // The plot owns both items. The edge is created first, so on the shared layer the thinner
    // yellow line is painted over it and 1 pixel of dark shows on either side (3 wide against 1).
    CursorLine c{new QCPItemStraightLine(this), new QCPItemStraightLine(this)};
    c.edge->setPen(QPen(QColor(60, 60, 60), 3));
    c.line->setPen(QPen(QColor(255, 220, 0), 1));
    for (QCPItemStraightLine* l : {c.edge, c.line}) {
        l->setSelectable(false);
        l->setClipToAxisRect(true);
        // Items start out in plot coordinates; with absolute pixels a cursor does not follow axis
        // changes by itself and has to be placed again.
        l->point1->setType(QCPItemPosition::ptAbsolute);
        l->point2->setType(QCPItemPosition::ptAbsolute);
        l->setVisible(false);
    }
    return c;
}

int ScopeChart::pointCount(int channel) const {
    return m_graphs[size_t(channel)]->data()->size();
}

void ScopeChart::append(int channel, double y) {
    QCPGraph* g = m_graphs[size_t(channel)];
    // The next X is the current count: with 3 points at 0, 1 and 2 the new one goes to 3. After
    // clear the numbering starts at 0 again.
    g->addData(double(g->data()->size()), y);
}

void ScopeChart::setY(int channel, int position, double y) {
    QCPGraph* g = m_graphs[size_t(channel)];
    // Position is an index and equals X. Only the value is replaced, so the container's key order
    // holds; positions outside the curve are ignored.
    if (position < 0 || position >= g->data()->size()) return;
    (g->data()->begin() + position)->value = y;
}

void ScopeChart::clear(int channel) {
    m_graphs[size_t(channel)]->data()->clear();
}

bool ScopeChart::shown(int channel) const {
    return m_graphs[size_t(channel)]->visible();
}

void ScopeChart::setShown(int channel, bool on) {
    QCPGraph* g = m_graphs[size_t(channel)];
    g->setVisible(on);
    // A curve has a legend entry only while it is both visible and named. QCustomPlot refuses a
    // second entry for the same graph, so repeated calls do no harm.
    if (on && !g->name().isEmpty())
        g->addToLegend();
    else
        g->removeFromLegend();
}

void ScopeChart::setCurveName(int channel, const QString& name) {
    QCPGraph* g = m_graphs[size_t(channel)];
    g->setName(name);
    // Runs the legend rule again with the visibility unchanged, so a renamed hidden curve stays
    // hidden and an emptied name drops the entry.
    setShown(channel, g->visible());
}

QPixmap ScopeChart::pictureWithTitle(const QString& title) {
    // The band kept free on screen for the measurement panel is not part of the picture.
    const QMargins band = axisRect()->minimumMargins();
    axisRect()->setMinimumMargins(QMargins());
    // The axis rect moves down to row 1 and the title takes row 0 for the time of the rendering.
    plotLayout()->insertRow(0);
    const QFont titleFont(font().family(), font().pointSize() + 1, QFont::Bold);
    auto* heading = new QCPTextElement(this, title, titleFont);
    plotLayout()->addElement(0, 0, heading);
    // Taller by the title line, so the chart itself keeps the size it has on screen.
    QPixmap picture = toPixmap(width(), height() + QFontMetrics(titleFont).height() + 10);
    // remove also deletes the heading; simplify then drops the empty row, so the next call finds
    // the same layout as this one did.
    plotLayout()->remove(heading);
    plotLayout()->simplify();
    axisRect()->setMinimumMargins(band);
    replot(rpQueuedReplot);
    return picture;
}

std::vector<double> ScopeChart::curveValues(int channel) const {
    std::vector<double> ys;
    const auto data = m_graphs[size_t(channel)]->data();
    ys.reserve(size_t(data->size()));
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        ys.push_back(it->value);
    return ys;
}

void ScopeChart::setBottomAxis(int span, double periodMs, int64_t firstSample) {
    m_bottomTicker->clear();
    for (const scope::AxisLabel& l : scope::bottomLabels(span, periodMs, firstSample))
        m_bottomTicker->addTick(l.position, l.text);
    xAxis->setRange(0, span);
}

void ScopeChart::setLeftAxis(const scope::LeftAxis& axis) {
    m_leftTicker->clear();
    for (const scope::AxisLabel& l : scope::leftLabels(axis.minimum, axis.maximum))
        m_leftTicker->addTick(l.position, l.text);
    yAxis->setRange(axis.minimum, axis.maximum);
}

void ScopeChart::placeCursor(CursorLine& c, bool vertical, int pixel) {
    for (QCPItemStraightLine* l : {c.edge, c.line}) {
        if (vertical) {
            // A straight line runs on without end through its two points, so one pixel between
            // them is enough to give the direction.
            l->point1->setCoords(pixel, 0);
            l->point2->setCoords(pixel, 1);
        } else {
            l->point1->setCoords(0, pixel);
            l->point2->setCoords(1, pixel);
        }
    }
}

void ScopeChart::setCursors(Cursors kind, int first, int second) {
    const bool on = kind != Cursors::None;
    const bool vertical = kind == Cursors::Vertical;
    // With Cursors::None the lines are still placed, as rows, but hidden below.
    placeCursor(m_cursors[0], vertical, first);
    placeCursor(m_cursors[1], vertical, second);
    for (CursorLine& c : m_cursors) {
        c.edge->setVisible(on);
        c.line->setVisible(on);
    }
}

void ScopeChart::mousePressEvent(QMouseEvent* event) {
    // Emitted before the base handler, which looks at the interaction and selection settings; a
    // directly connected slot can still change them for this press.
    emit pressed(event); // decides whether this press drags a cursor or zooms
    QCustomPlot::mousePressEvent(event);
}

void ScopeChart::mouseMoveEvent(QMouseEvent* event) {
    emit moved(event);
    QCustomPlot::mouseMoveEvent(event);
}

void ScopeChart::mouseReleaseEvent(QMouseEvent* event) {
    emit released(event);
    QCustomPlot::mouseReleaseEvent(event);
}
