/*
 * Makes one try at a decode through early exits: stop flags, header verdict, budget, pixels.
 * Nothing is held until the budget answers Taken; from then on, bytes taken are either given back
 * here or stay with the returned image.
 */
#include "library/picture_job.h"

#include <algorithm>
#include <utility>

DecodeOutcome decodeJob(DecodeJob& job, const DecodeStop& stop, std::function<void()> retry) {
    DecodeOutcome outcome;
    if (stop.fromOutside()) {
        outcome.problem = QStringLiteral("its decoding was stopped");
        return outcome;
    }
    // The verdict stays in the job, so a retry skips this read.
    if (job.header.verdict == PictureHeader::Verdict::Incomplete)
        job.header = readPictureHeader(job.bytes, true, job.limits);
    const PictureHeader& header = job.header;
    if (header.verdict != PictureHeader::Verdict::Accepted) {
        outcome.problem = header.problem;
        return outcome;
    }
    const QSize shown = shownPictureSize(header.size, job.requested);
    const qint64 decoding = decodingBytes(header, shown);
    switch (job.budget->takeOrWait(decoding, std::move(retry))) {
        case PictureBudget::Answer::Taken:
            break;
        case PictureBudget::Answer::Later:
            outcome.later = true;
            return outcome;
        case PictureBudget::Answer::Never:
            outcome.problem = QStringLiteral("it takes more than all the pictures' memory");
            return outcome;
    }
    outcome.image = decodePicture(job.bytes, header, shown, stop, &outcome.problem);
    // What the picture keeps stays taken (the decode never holds more than it took); the rest
    // comes back.
    const qint64 kept = std::min(outcome.image.sizeInBytes(), decoding);
    job.budget->giveBack(decoding - kept);
    // The image's holder later gives back its full size, which must not exceed what was taken.
    // With 10 MB taken and a 12 MB image, kept is 10: first 0 goes back, then 10.
    if (outcome.image.sizeInBytes() > kept) {
        job.budget->giveBack(kept);
        outcome.image = QImage();
        outcome.problem = QStringLiteral("its decoder made a larger picture than it was read to be");
    }
    return outcome;
}
