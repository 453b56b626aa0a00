// Every way a command's writes can fail: each write, disk flush and set-end
// of a clean run fails in turn, once (the disk comes back) and from then on
// (the disk has gone away).  A test counts the calls of a clean run, then
// runs the command again under each fault and checks what it left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "system/QWsysFile.h"

namespace qwtest {

struct WriteFault {
    qwsys::fileFaults::Op op;
    int n;        // the n-th call of the operation (1 = the first)
    bool onward;  // that call and every later one
    int of;       // how many the clean run made

    std::string name() const {
        using qwsys::fileFaults::Op;
        const char* what = op == Op::Write ? "write " : op == Op::Flush ? "flush " : "set-end ";
        return std::string("failed ") + what + std::to_string(n) + " of " + std::to_string(of) +
               (onward ? " and every later one" : " once");
    }
    void arm() const {
        qwsys::fileFaults::reset();
        if (onward) qwsys::fileFaults::failFrom(op, n);
        else qwsys::fileFaults::failNth(op, n);
    }
};

// Whether faults that last are tried too, beside the ones that pass.
enum class Lasting { Tried, Skipped };

// Runs the command once with nothing failing and lists every fault of its
// writes, flushes and set-ends.
inline std::vector<WriteFault> everyWriteFault(const std::function<void()>& cleanRun, Lasting lasting = Lasting::Tried) {
    using qwsys::fileFaults::Op;
    qwsys::fileFaults::reset();
    cleanRun();
    std::vector<WriteFault> faults;
    for (Op op : {Op::Write, Op::Flush, Op::SetEnd}) {
        const int count = qwsys::fileFaults::callCount(op);
        for (bool onward : {false, true})
            for (int n = 1; n <= count && (!onward || lasting == Lasting::Tried); ++n)
                faults.push_back({op, n, onward, count});
    }
    qwsys::fileFaults::reset();
    return faults;
}

}  // namespace qwtest
