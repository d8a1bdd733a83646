/*
 * Holds the fixed captions and units of the beacon's fields, and copies them into the state and
 * the window when the store is started afresh.
 */
#include "field_table.h"

namespace norvane {

const std::array<FieldInfo, kBeaconFields>& BeaconFields()
{
    // Built once on the first call and shared after that; the entries are in field index order, so
    // index 3 is "Active COM", the field that file reads select.
    static const std::array<FieldInfo, kBeaconFields> fields{{
        {"COM identifier", ""},
        {"Timestamp", ""},
        {"FW Version", ""},
        {"Active COM", ""},
        {"Digipeater Mode", ""},
        {"Reboots", ""},
        {"TX Power refl", "dBm"},
        {"TX Power forw", "dBm"},
        {"TX CW Pow refl", "dBm"},
        {"TX CW Pow forw", "dBm"},
        {"RSSI", ""},
        {"RSSI Noise", ""},
        {"MCU Temp", "C"},
        {"PA Temp", "C"},
        {"CW Beacon sent", ""},
        {"Packets sent", ""},
        {"corr pkt rcvd", ""},
        {"broken pkt rcvd", ""},
        {"COM Prot Err", ""},
        {"CS Prot Err", ""},
        {"TX disable Status", ""},
        {"Orbit Time", ""},
        {"Timeslot Start", ""},
        {"Timeslot End", ""},
    }};
    return fields;
}

void InitFieldTable(TelemetryState& state, WindowOps& window)
{
    // Only the count is reset, so the next load overwrites the Records entries in place.
    state.RecordCount = 0;
    state.Copies.Clear();  // it indexes the records of the store's content
    const auto& fields = BeaconFields();
    // Each index gets the same caption and unit in state.FieldTable and in the window, so the two
    // never disagree.
    for (int i = 0; i < kBeaconFields; ++i) {
        state.FieldTable[i] = fields[i];
        window.SetFieldCaption(i, fields[i].caption);
        window.SetFieldUnit(i, fields[i].unit);
    }
}

}  // namespace norvane
