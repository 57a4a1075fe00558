#pragma once
// The oscilloscope's recording state without widgets: the preallocated sample ring of four
// channels, sampling on every dispatched reply, the visible width and the axis arithmetic, the
// drawing tick (curves grow by appending until they hold the visible width, then the visible
// width is rewritten in place), scrolling, and the measured sample period.
//
// The chart is reached through CurveSink, so the same rules drive the real chart, the tests'
// vectors and the benchmark.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Device;

namespace scope {
constexpr int kChannels = 4;
constexpr int kRingSize = 170000;  // samples per channel
constexpr int kMinWidth = 20;      // narrowest visible width "⊕" may ask for
constexpr int kZoomInAbove = 100;  // "⊕" works only above this width
constexpr int kZoomOutUpTo = 4999; // "⊙" works only up to this width
constexpr int kMaxWidth = 10000;
constexpr double kStartPeriodMs = 32.0;
constexpr double kFallbackPeriodMs = 30.0;
constexpr double kFastestPeriodMs = 6.0; // a measured period below this restarts the measurement
constexpr int kPeriodAfterSamples = 100;

// How far the display has filled.
enum class Fill { Growing = 0, Full = 1, Wrapped = 2 };

// Widths are multiples of 10 up to 500 and of 100 above, rounded to nearest, halves to even.
int roundWidth(int requested);

struct AxisLabel {
    double position;
    QString text;
};
// Ten bottom labels at step, 2 step … 10 step (step = span / 10), each "%0.1fs": the time of
// the sample at that position, (firstSample + position) × period, so that the labels still tell
// the truth after scrolling.
std::vector<AxisLabel> bottomLabels(int span, double periodMs, int64_t firstSample = 0);
// Ten left labels at 0, d … 9d (d = (max − min) / 10), each "%0.1f" of the value × 100.
std::vector<AxisLabel> leftLabels(double minimum, double maximum);

// The left axis limits in chart units.
struct LeftAxis {
    double minimum = 1.0;
    double maximum = 9.99;
    // Nothing when a >= b; a limit given as 0 stays as it is. True when applied.
    bool set(double a, double b);
    // "∧": a tenth more room on top while the top is below 65. True when changed.
    bool raiseTop();
    // "∨": a tenth more room below while the bottom is above −2. True when changed.
    bool lowerBottom();
};
} // namespace scope

// What the drawing rules need of a chart: four curves of Y values at X = 0, 1, 2 …
class CurveSink {
public:
    virtual ~CurveSink() = default;
    virtual int pointCount(int channel) const = 0;
    virtual void append(int channel, double y) = 0;
    virtual void setY(int channel, int position, double y) = 0;
    virtual void clear(int channel) = 0;
    virtual bool shown(int channel) const = 0;
    virtual void setShown(int channel, bool on) = 0;
};

class ScopeRecording {
public:
    ScopeRecording();

    // ---- channels ----
    // Register sampled and curve divisor of a channel; a channel without a record (index outside
    // the channel list) samples nothing and has no curve.
    void setChannel(int channel, bool present, uint16_t address, double scale);
    bool channelPresent(int channel) const { return m_present[size_t(channel)]; }
    double scaleOf(int channel) const { return m_scale[size_t(channel)]; }

    // ---- recording ----
    void start(int64_t nowMs);
    void stop() { m_recording = false; }
    bool recording() const { return m_recording; }
    // One sample of the four channels from the device's current values (kNoValue when the
    // register is not held). Does nothing while not recording. Never allocates.
    void sample(Device& dev);
    // The drawing tick: appends or rewrites the curves, measures the sample period. False when
    // there was nothing to draw (not recording, no new samples since the measurement started).
    bool drawTick(CurveSink& sink, int64_t nowMs);
    // Appends the channel's samples from the curve's length up to min(write index, width) − 1.
    void appendSamples(int channel, CurveSink& sink) const;
    // Rewrites positions a … b of a shown curve from the ring, starting at ring index start.
    void redrawFromRing(int channel, int start, int a, int b, CurveSink& sink) const;
    void redrawAll(CurveSink& sink) const;
    // Rebuilds the curves for the window as it stands (after a zoom, an opened file): exactly the
    // visible samples, so nothing off the chart is drawn or measured. While recording the window
    // shows the newest samples and the drawing tick goes on from there; stopped, it stays where
    // the user scrolled, kept inside the recording.
    void showWindow(CurveSink& sink);

    // ---- width, zoom, scroll ----
    int width() const { return m_width; }
    int labelStep() const { return m_width / 10; }
    // False (nothing changed) when the request equals the current width. Widths stay within
    // kMinWidth … kMaxWidth whatever a settings file asks for.
    bool requestWidth(int requested);
    enum class WidthChange { Refused, Same, Changed };
    // "⊕" and "⊙"; curve1Points is the first curve's length. Refused beyond the limits.
    WidthChange zoomIn();
    WidthChange zoomOut(int curve1Points);
    // "<" and ">"; false when scrolling is not possible yet. Redraw the curves afterwards.
    bool scrollBack();
    bool scrollForward();

    // ---- wave files ----
    // Samples oldest first: before the ring wrapped 0 … write index − 1, afterwards all of them
    // starting at the write index.
    int storedCount() const;
    uint16_t storedSample(int channel, int i) const;
    // Replaces the recording by n samples per channel (n ≤ kRingSize); absent channels are left.
    void loadSamples(const std::array<std::vector<uint16_t>, scope::kChannels>& blocks, int n,
                     double periodMs);

    // ---- state, read by the window and the tests ----
    uint16_t* ring(int channel) { return m_ring.get() + size_t(channel) * scope::kRingSize; }
    const uint16_t* ring(int channel) const { return m_ring.get() + size_t(channel) * scope::kRingSize; }
    int writeIndex() const { return m_writeIndex; }
    void setWriteIndex(int i) { m_writeIndex = i; }
    scope::Fill fill() const { return m_fill; }
    void setFill(scope::Fill f) { m_fill = f; }
    int sampleCounter() const { return m_sampleCounter; }
    int windowStart() const { return m_windowStart; }
    // Distance of the window start from the oldest sample (cursor times).
    int windowOffset() const;
    // Samples taken since the recording started (for an opened file: the samples it holds); once
    // the ring wrapped, more than it keeps.
    int64_t totalSamples() const { return m_totalSamples; }
    // Samples on the chart: the visible width, fewer while the recording is shorter.
    int visibleCount() const { return std::min(m_width, storedCount()); }
    // Number since the start of the recording of the sample at the window's first position.
    int64_t firstVisibleSample() const { return m_totalSamples - storedCount() + windowOffset(); }
    // Time of a chart position since the start of the recording, in ms.
    double timeAtMs(int position) const { return double(firstVisibleSample() + position) * m_periodMs; }
    double periodMs() const { return m_periodMs; }
    void setPeriodMs(double ms) { m_periodMs = ms; }
    int64_t elapsedMs() const { return m_elapsedMs; }
    bool canScroll() const { return m_scrollStep == 1; }
    bool wrapped() const { return m_wrapped; }
    std::array<int, 2> cursorIndex{};            // sample positions of the vertical cursors
    std::array<double, 2> cursorLevel{6.0, 2.0}; // chart values of the horizontal cursors

private:
    std::unique_ptr<uint16_t[]> m_ring;
    std::array<uint16_t, scope::kChannels> m_address{};
    std::array<double, scope::kChannels> m_scale{1.0, 1.0, 1.0, 1.0};
    std::array<bool, scope::kChannels> m_present{};
    int m_writeIndex = 0;
    scope::Fill m_fill = scope::Fill::Growing;
    int m_sampleCounter = 0;
    int m_windowStart = 0;
    int m_width = 0;
    double m_periodMs = scope::kStartPeriodMs;
    int m_scrollStep = 0;
    bool m_recording = false;
    bool m_wrapped = false; // the ring wrapped since the recording started
    int64_t m_totalSamples = 0;
    int64_t m_startMs = 0;
    int64_t m_elapsedMs = 0;
};
