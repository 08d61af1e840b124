#include "store/link_span.h"

#include "store/run_cursor.h"

namespace {

// Builds the line's link spans one after another; both searches walk the
// same way and differ only in which finished span they keep.
class SpanWalk {
public:
    explicit SpanWalk(const char* line) : cursor(line), building(false), lineOver(false) {
        candidate.column = 0;
        candidate.length = 0;
        candidate.number = 0;
    }

    // The next finished span, false at the end of the line.
    bool next(LinkSpan& span) {
        while (!lineOver) {
            TextRun run;
            if (!nextRun(cursor, run)) {
                lineOver = true;
                break;
            }
            if (building && run.link == candidate.number &&
                static_cast<uint16_t>(candidate.column + candidate.length) == run.column) {
                candidate.length = static_cast<uint16_t>(candidate.length + run.length);
                continue;
            }
            bool finished = building;
            LinkSpan done = candidate;
            building = run.link != 0;
            if (building) {
                candidate.column = run.column;
                candidate.length = run.length;
                candidate.number = run.link;
            }
            if (finished) {
                span = done;
                return true;
            }
        }
        if (building) {
            building = false;
            span = candidate;
            return true;
        }
        return false;
    }

private:
    RunCursor cursor;
    LinkSpan candidate;
    bool building;  // candidate holds a span still growing
    bool lineOver;
};

}  // namespace

bool findLinkFrom(const char* line, uint16_t column, LinkSpan& span) {
    SpanWalk walk(line);
    LinkSpan found;
    while (walk.next(found)) {
        if (found.column >= column) {
            span = found;
            return true;
        }
    }
    return false;
}

bool findLinkBefore(const char* line, uint16_t column, LinkSpan& span) {
    SpanWalk walk(line);
    LinkSpan found;
    bool any = false;
    while (walk.next(found)) {
        if (found.column >= column) {
            break;
        }
        span = found;
        any = true;
    }
    return any;
}
