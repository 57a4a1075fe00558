#pragma once
// The device tree's rules: node texts, the function nodes a device shows, and the station a
// node names.

#include <QString>
#include <QStringList>
#include <cstdint>

struct FunctionSwitches {
    bool inParam = true;
    bool keyBoard = true;
    bool oscill = true;
    bool fault = true;
};

// Level-0 text: name, "_", station.
QString deviceNodeText(const QString& name, int station);
// Function node captions in order, in the language active when the tree is built.
QStringList functionNodes(const FunctionSwitches& sw);
// The station named by a node text (the device node's text): up to three characters after the
// last "_" that is not the last character, read as a decimal number; -1 when there is none.
int stationFromNodeText(const QString& text);

// How a drive's node looks: what the device model decoded last. Unknown until a status register
// was read (or after the port was lost), then fault (a code that is a fault), running (a running
// value above 0) or stopped.
enum class DriveLook { Unknown, Stopped, Running, Fault };
DriveLook driveLook(uint16_t fault, uint16_t state, uint16_t runningValue);

// What double-clicking a function node opens.
enum class NodeAction { None, Monitor, ParamList, ImportParams, Keyboard, Oscilloscope, FaultLog };
NodeAction nodeActionFor(const QString& text);
