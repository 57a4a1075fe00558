#pragma once
// Finding a reply's row among rows kept in ascending register-address order, as the parameter
// list, the readout and the batch write windows keep theirs.

#include <cstdint>
#include <optional>
#include <vector>

// The index of the row whose address is addr, or -1. addressOf gives a row's address, or
// nothing for a row without one (such rows stand at the end of a set: the search looks below).
template <class Row, class AddressOf>
int findRowByAddress(const std::vector<Row>& rows, uint16_t addr, AddressOf addressOf) {
    int low = 0;
    int high = int(rows.size()) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const std::optional<int> at = addressOf(rows[size_t(mid)]);
        if (!at || *at > addr)
            high = mid - 1;
        else if (*at < addr)
            low = mid + 1;
        else
            return mid;
    }
    return -1;
}
