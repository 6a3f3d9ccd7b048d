#pragma once

// Work that can start more of itself (a script whose commands run scripts, a
// change whose listeners make changes) goes at most so deep on a thread.
// Past the bound that call is refused, and so is every call after it until
// the outermost one ends: work that starts itself twice over then ends after
// a bounded number of steps, not two to the power of the bound.

namespace vorn {

// One kind of call's depth on one thread: a thread_local of each kind.
struct Nesting {
    int depth = 0;
    bool refusing = false;
};

class NestedCall {
public:
    NestedCall(Nesting& nesting, int limit) : nesting_(nesting) {
        if (nesting.depth == 0) nesting.refusing = false;
        if (nesting.refusing || nesting.depth >= limit) {
            firstRefusal_ = !nesting.refusing;
            nesting.refusing = true;
            return;
        }
        entered_ = true;
        ++nesting.depth;
    }
    ~NestedCall() {
        if (entered_) --nesting_.depth;
    }
    NestedCall(const NestedCall&) = delete;
    NestedCall& operator=(const NestedCall&) = delete;

    bool entered() const { return entered_; }
    // The first refusal since the outermost call began: the one to tell of.
    bool firstRefusal() const { return firstRefusal_; }

private:
    Nesting& nesting_;
    bool entered_ = false;
    bool firstRefusal_ = false;
};

} // namespace vorn
