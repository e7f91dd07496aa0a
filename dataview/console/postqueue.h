/*
** dataview/console/postqueue.h
** The bounded queue that carries rows from every posting thread to the
** main thread: writers take a lock among themselves, the one reader takes
** none, and a full queue turns rows away rather than make anyone wait.
*/
#pragma once

#include "dataview/console/postrow.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace qor {

class Postqueue {
public:
    /* capacity - 1 rows wait at most. */
    explicit Postqueue(int capacity);
    ~Postqueue();

    /* Any thread. Hands over as many of the n rows as fit, in order; the
       caller keeps the rest. The number handed over. */
    int enqueue(Postrow *const *rows, int n);
    /* Main thread. Takes up to limit rows into out, in order; the number. */
    int dequeue(std::vector<Postrow *> &out, int limit);
    /* Main thread. A new capacity: rows still waiting are freed, and their
       number answered. Nothing happens for the same capacity. */
    int resize(int capacity);

    int capacity() const { return capacity_; }
    int waiting() const { return fifo_.getNumReady(); }

private:
    juce::AbstractFifo fifo_;
    // A plain mutex, not the toolkit's critical section: that one inherits
    // priority, and a contended priority-inheriting lock goes to the kernel
    // on every turn, which made posting from several threads ten times
    // slower than a mutex-guarded deque.
    std::mutex writers_;
    std::vector<Postrow *> slots_;
    int capacity_;
};

} // namespace qor
