#pragma once
// What the oscilloscope does to the poll traffic: while recording a drive, a nearly empty cyclic
// list is cut down to the one read of that drive's running value, so samples come as fast as
// the bus allows; closing puts the drive's requests back.

#include <QString>
#include <cstdint>

class CommandQueues;

// The register whose cyclic read is kept while recording: 1 for the water-supply and compressor
// families, 0x7000 (the monitoring block) otherwise.
uint16_t recordingAddress(const QString& typeCode);
// With fewer than two cyclic requests in the drive's bus queues, removes every one except the read
// of the recording address of this station. True when the list was cut.
bool trimCyclicForRecording(CommandQueues& queues, uint8_t station, const QString& typeCode);
// With fewer than two cyclic requests (a list the recording cut), empties the cyclic list so that
// the caller queues the station's requests anew. True when it did.
bool clearCyclicAfterRecording(CommandQueues& queues);
