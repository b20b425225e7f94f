// One picture's decode for the pages, on a decoding thread: its header read by its decoder, the
// budget taken for what the decode holds at most before it starts, the picture decoded, and
// what it does not keep given back.
#ifndef LUMETTO_LIBRARY_PICTURE_JOB_H
#define LUMETTO_LIBRARY_PICTURE_JOB_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "library/picture_budget.h"
#include "library/picture_decode.h"
#include "library/picture_header.h"

// What a decode needs; kept while it may be tried again.
struct DecodeJob {
    QByteArray bytes;
    QSize requested;
    PictureLimits limits;
    std::shared_ptr<PictureBudget> budget;
    PictureHeader header;  // read on the first try
};

struct DecodeOutcome {
    QImage image;    // holding its bytes of the budget, or null
    QString problem; // why there is none
    bool later = false;  // it waits for the budget: `retry` is kept
};

// One try of `job` within `stop`'s time: nothing is read, taken or kept when a flag of `stop` is set (the picture is
// no longer wanted, the decoders are closed). A picture that does not fit the budget now waits,
// `retry` being called once bytes come back.
DecodeOutcome decodeJob(DecodeJob& job, const DecodeStop& stop, std::function<void()> retry);

#endif
