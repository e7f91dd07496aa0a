/*
** dataview/console/postqueue.cpp
** The row queue over the toolkit's single-reader, single-writer FIFO
** index, its writers serialised by one lock.
*/
#include "dataview/console/postqueue.h"

namespace qor {

// Moves row pointers through a ring of slots: the FIFO hands out index ranges, and each transfer
// copies up to two blocks because a range may wrap past the end. A row belongs to the queue from
// enqueue to dequeue, so the destructor and resize free what still waits.
Postqueue::Postqueue(int capacity)
    : fifo_(capacity), slots_(static_cast<size_t>(capacity), nullptr), capacity_(capacity) {}

Postqueue::~Postqueue() {
    std::vector<Postrow *> left;
    dequeue(left, capacity_);
    for (Postrow *row : left)
        postrow_free(row);
}

int Postqueue::enqueue(Postrow *const *rows, int n) {
    const std::lock_guard<std::mutex> hold(writers_);
    const auto scope = fifo_.write(n);
    for (int i = 0; i < scope.blockSize1; ++i)
        slots_[static_cast<size_t>(scope.startIndex1 + i)] = rows[i];
    for (int i = 0; i < scope.blockSize2; ++i)
        slots_[static_cast<size_t>(scope.startIndex2 + i)] = rows[scope.blockSize1 + i];
    return scope.blockSize1 + scope.blockSize2;
}

int Postqueue::dequeue(std::vector<Postrow *> &out, int limit) {
    const auto scope = fifo_.read(limit);
    for (int i = 0; i < scope.blockSize1; ++i)
        out.push_back(slots_[static_cast<size_t>(scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        out.push_back(slots_[static_cast<size_t>(scope.startIndex2 + i)]);
    return scope.blockSize1 + scope.blockSize2;
}

int Postqueue::resize(int capacity) {
    // Keeps enqueue out while the FIFO and its slots change size together. The reader takes no
    // lock, so resize and dequeue must share one thread.
    const std::lock_guard<std::mutex> hold(writers_);
    if (capacity == capacity_)
        return 0;
    std::vector<Postrow *> dropped;
    // At most capacity_ - 1 rows can wait, so this limit empties the queue.
    dequeue(dropped, capacity_);
    for (Postrow *row : dropped)
        postrow_free(row);
    fifo_.setTotalSize(capacity);
    slots_.assign(static_cast<size_t>(capacity), nullptr);
    capacity_ = capacity;
    return static_cast<int>(dropped.size());
}

} // namespace qor
