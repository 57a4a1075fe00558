/*
 * Keeps the points of each channel in a vector and its visibility in a flag, so that tests can let
 * ScopeRecording draw through CurveSink and then compare ys and on directly.
 */
#pragma once
// A chart made of vectors, for the drawing rules.

#include "ScopeRecording.h"

#include <array>
#include <vector>

class VectorCurves : public CurveSink {
public:
    int pointCount(int c) const override { return int(ys[size_t(c)].size()); }
    void append(int c, double y) override { ys[size_t(c)].push_back(y); }
    void setY(int c, int p, double y) override { ys[size_t(c)][size_t(p)] = y; }
    void clear(int c) override { ys[size_t(c)].clear(); }
    bool shown(int c) const override { return on[size_t(c)]; }
    void setShown(int c, bool v) override { on[size_t(c)] = v; }
    void showAll() { on.fill(true); }
    std::array<std::vector<double>, scope::kChannels> ys;
    // The braces set the flags to false, so curves start hidden until showAll() or setShown().
    std::array<bool, scope::kChannels> on{};
};
