/*
 * Keeps the latest samples of all channels in one ring and draws a window of them through a
 * CurveSink. sample() stores one value per channel at the shared write index; drawTick() appends
 * points until the window is full and then rewrites their heights in place. After a wrap the
 * oldest sample sits at the write index, so windowOffset() and storedSample() count from there,
 * while m_windowStart is a ring slot. Zooming and scrolling move the window without touching the
 * sink, so a redraw has to follow.
 */
#include "ScopeRecording.h"

#include "Device.h"
#include "RegisterValue.h"

#include <algorithm>
#include <cmath>

using scope::Fill;
using scope::kChannels;
using scope::kRingSize;

namespace scope {

// Before the clamp, 125 gives 120, 135 gives 140 and 650 gives 600.
int roundWidth(int requested) {
    // lrint rounds to nearest with halves to even (the default rounding mode).
    const int w =
        requested <= 500 ? int(std::lrint(requested / 10.0)) * 10 : int(std::lrint(requested / 100.0)) * 100;
    return std::clamp(w, kMinWidth, kMaxWidth);
}

std::vector<AxisLabel> bottomLabels(int span, double periodMs, int64_t firstSample) {
    std::vector<AxisLabel> labels;
    labels.reserve(10);
    // Whole samples, at least 1: a span of 105 gives steps of 10 and a last label at 100.
    const int step = std::max(1, span / 10);
    for (int i = 1; i <= 10; ++i) {
        const double pos = double(i * step);
        labels.push_back({pos, QString::asprintf("%0.1fs", (double(firstSample) + pos) * periodMs / 1000.0)});
    }
    return labels;
}

std::vector<AxisLabel> leftLabels(double minimum, double maximum) {
    std::vector<AxisLabel> labels;
    labels.reserve(10);
    const double d = (maximum - minimum) / 10.0;
    for (int i = 0; i < 10; ++i)
        labels.push_back({i * d, QString::asprintf("%0.1f", i * d * 100.0)});
    return labels;
}

bool LeftAxis::set(double a, double b) {
    if (a >= b) return false;
    // A zero leaves that end as it is, so (0, 2) moves only the top.
    if (b != 0.0) maximum = b;
    if (a != 0.0) minimum = a;
    return true;
}

bool LeftAxis::raiseTop() {
    // Checked before the step, so the top can pass the limit: 0 to 60 goes to 66, and the next
    // call is refused.
    if (maximum >= 65.0) return false;
    maximum += (maximum - minimum) / 10.0;
    return true;
}

bool LeftAxis::lowerBottom() {
    if (minimum <= -2.0) return false;
    minimum -= (maximum - minimum) / 10.0;
    return true;
}

} // namespace scope

ScopeRecording::ScopeRecording() : m_ring(std::make_unique<uint16_t[]>(size_t(kChannels) * kRingSize)) {
    requestWidth(100);
}

void ScopeRecording::setChannel(int channel, bool present, uint16_t address, double scale) {
    const auto c = size_t(channel);
    m_present[c] = present;
    m_address[c] = address;
    // Drawing divides by the scale, so zero or a negative one is replaced.
    m_scale[c] = scale > 0.0 ? scale : 1.0;
}

void ScopeRecording::start(int64_t nowMs) {
    m_startMs = nowMs;
    m_elapsedMs = 0;
    m_totalSamples = 0;
    m_sampleCounter = 0;
    m_windowStart = 0;
    // Old samples stay in the ring, but with the index at 0 and no wrap storedCount() hides them.
    m_writeIndex = 0;
    m_scrollStep = 1;
    m_recording = true;
    m_wrapped = false;
    m_fill = Fill::Growing;
}

void ScopeRecording::sample(Device& dev) {
    if (!m_recording) return;
    // Each channel owns kRingSize consecutive slots, so one moment's values lie kRingSize apart.
    uint16_t* base = m_ring.get() + m_writeIndex;
    for (size_t c = 0; c < size_t(kChannels); ++c)
        base[c * kRingSize] = m_present[c] ? dev.valueOf(m_address[c]) : kNoValue;
    if (m_writeIndex >= kRingSize - 1) {
        m_writeIndex = 0;
        m_fill = Fill::Wrapped;
        m_wrapped = true;
    } else {
        ++m_writeIndex;
    }
    ++m_sampleCounter;
    ++m_totalSamples;
}

void ScopeRecording::appendSamples(int channel, CurveSink& sink) const {
    sink.setShown(channel, false);
    const int end = std::min(m_writeIndex, m_width);
    const uint16_t* r = ring(channel);
    const double s = m_scale[size_t(channel)];
    // Continues after the points the sink already holds. Point p is read from slot p, which fits
    // only a window starting at slot 0.
    for (int p = sink.pointCount(channel); p < end; ++p)
        sink.append(channel, r[p] / s);
}

void ScopeRecording::redrawFromRing(int channel, int start, int a, int b, CurveSink& sink) const {
    // appendSamples() hides the curve, so it has to be shown again before rewriting reaches it.
    if (!sink.shown(channel)) return;
    const uint16_t* r = ring(channel);
    const double s = m_scale[size_t(channel)];
    const int points = sink.pointCount(channel);
    // A negative start leaves a negative remainder; adding the ring size brings it back into
    // range.
    int i = ((start % kRingSize) + kRingSize) % kRingSize;
    for (int p = a; p <= b && p < points; ++p) {
        sink.setY(channel, p, r[i] / s);
        i += m_scrollStep;
        if (i >= kRingSize) i = 0;
    }
}

void ScopeRecording::redrawAll(CurveSink& sink) const {
    for (int c = 0; c < kChannels; ++c)
        redrawFromRing(c, m_windowStart, 0, m_width - 1, sink);
}

void ScopeRecording::showWindow(CurveSink& sink) {
    const int stored = storedCount();
    const int count = std::min(m_width, stored);
    // While recording the window follows the newest samples: 300 stored at width 100 give offset
    // 200. Otherwise the scrolled position is kept as far as it fits.
    const int offset = m_recording ? stored - count : std::clamp(windowOffset(), 0, stored - count);
    m_windowStart = m_wrapped ? (m_writeIndex + offset) % kRingSize : offset;
    m_fill = m_wrapped ? Fill::Wrapped : count < m_width ? Fill::Growing : Fill::Full;
    for (int c = 0; c < kChannels; ++c) {
        sink.clear(c);
        const double s = m_scale[size_t(c)];
        for (int p = 0; p < count; ++p)
            sink.append(c, storedSample(c, offset + p) / s);
    }
}

bool ScopeRecording::drawTick(CurveSink& sink, int64_t nowMs) {
    if (!m_recording || m_sampleCounter <= 0) return false;
    const int w = m_width;
    int n = m_writeIndex;
    bool rewrite = false;
    if (n < w) {
        if (m_fill == Fill::Growing) {
            for (int c = 0; c < kChannels; ++c)
                appendSamples(c, sink);
        } else {
            m_fill = Fill::Wrapped;
            // The window spans the ring's end. With width 100 and write index 30 it starts 70
            // slots before the end and takes the last 30 points from the beginning.
            n += kRingSize;
            rewrite = true;
        }
    } else if (m_fill == Fill::Growing) {
        // This tick only appends the points still lacking; later ones rewrite.
        m_fill = Fill::Full;
        for (int c = 0; c < kChannels; ++c)
            appendSamples(c, sink);
    } else {
        rewrite = true;
    }
    if (rewrite) {
        m_windowStart = n - w;
        redrawAll(sink);
    }
    m_elapsedMs = nowMs - m_startMs;
    if (m_sampleCounter > scope::kPeriodAfterSamples) {
        m_periodMs = double(m_elapsedMs) / m_sampleCounter;
        if (m_periodMs < scope::kFastestPeriodMs) {
            // An implausibly short average restarts the measurement from now. m_totalSamples keeps
            // counting, and nothing is drawn until the next sample raises the counter above 0.
            m_startMs = nowMs;
            m_sampleCounter = 0;
            m_periodMs = scope::kFallbackPeriodMs;
        }
    }
    return true;
}

bool ScopeRecording::requestWidth(int requested) {
    if (requested == m_width) return false;
    m_width = scope::roundWidth(requested);
    cursorIndex = {m_width / 3, m_width - m_width / 3};
    return true;
}

ScopeRecording::WidthChange ScopeRecording::zoomIn() {
    if (m_width <= scope::kZoomInAbove) return WidthChange::Refused;
    const int requested = std::max(scope::kMinWidth, m_width - int(std::lrint(m_width * 0.4)));
    if (!requestWidth(requested)) return WidthChange::Same;
    // Keeps the newest sample at the right edge of the narrower window.
    if (m_width < m_writeIndex) m_windowStart = m_writeIndex - m_width;
    return WidthChange::Changed;
}

ScopeRecording::WidthChange ScopeRecording::zoomOut(int curve1Points) {
    if (m_width > scope::kZoomOutUpTo) return WidthChange::Refused;
    if (!requestWidth(m_width + int(std::lrint(m_width * 0.5)))) return WidthChange::Same;
    if (m_width < m_writeIndex) m_windowStart = m_writeIndex - m_width;
    // Rewriting never adds points, so a curve shorter than the new width must go back to
    // appending.
    if (curve1Points < m_width) m_fill = Fill::Growing;
    return WidthChange::Changed;
}

bool ScopeRecording::scrollBack() {
    if (!canScroll()) return false;
    const int step = labelStep();
    if (!m_wrapped) {
        m_windowStart = std::max(0, m_windowStart - step);
        return true;
    }
    // After a wrap the oldest sample sits at the write index; positions count from it.
    const int offset = std::max(0, windowOffset() - step);
    m_windowStart = (m_writeIndex + offset) % kRingSize;
    return true;
}

bool ScopeRecording::scrollForward() {
    if (!canScroll()) return false;
    const int step = labelStep();
    if (!m_wrapped) {
        m_windowStart = m_writeIndex < m_width ? 0 : std::min(m_windowStart + step, m_writeIndex - m_width);
        return true;
    }
    // The offset counts from the oldest sample, so the newest full window begins at kRingSize -
    // m_width.
    const int offset = std::min(windowOffset() + step, kRingSize - m_width);
    m_windowStart = (m_writeIndex + offset) % kRingSize;
    return true;
}

int ScopeRecording::windowOffset() const {
    if (!m_wrapped) return m_windowStart;
    const int d = m_windowStart - m_writeIndex;
    return d < 0 ? d + kRingSize : d;
}

int ScopeRecording::storedCount() const {
    return m_wrapped ? kRingSize : std::min(m_writeIndex, kRingSize);
}

uint16_t ScopeRecording::storedSample(int channel, int i) const {
    const int pos = m_wrapped ? (m_writeIndex + i) % kRingSize : i;
    return ring(channel)[pos];
}

void ScopeRecording::loadSamples(const std::array<std::vector<uint16_t>, kChannels>& blocks, int n,
                                 double periodMs) {
    n = std::clamp(n, 0, kRingSize);
    for (size_t c = 0; c < size_t(kChannels); ++c) {
        const auto& b = blocks[c];
        if (b.empty()) continue;
        std::copy_n(b.begin(), std::min<size_t>(b.size(), size_t(n)), ring(int(c)));
    }
    // A full load leaves the index at kRingSize, one past the last slot, with no wrap set; start()
    // puts it back to 0 for a new recording.
    m_writeIndex = n;
    m_totalSamples = n;
    m_wrapped = false;
    m_fill = Fill::Growing;
    m_windowStart = 0;
    m_scrollStep = 1;
    m_periodMs = periodMs;
    m_elapsedMs = int64_t(std::lround(n * periodMs));
}
