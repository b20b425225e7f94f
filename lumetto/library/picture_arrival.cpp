/*
 * Gathers a picture's chunks and judges its header as they come.
 */
#include "library/picture_arrival.h"

PictureHeader::Verdict PictureArrival::add(const QByteArray& chunk) {
    if (header_.verdict == PictureHeader::Verdict::Refused) return header_.verdict;
    bytes_ += chunk;
    // By now the header may be accepted, and reader_ would return that verdict unchanged; a fresh
    // read is what refuses the excess bytes.
    if (bytes_.size() > limits_.maxBytes) header_ = readPictureHeader(bytes_, false, limits_);
    else if (header_.verdict == PictureHeader::Verdict::Incomplete) header_ = reader_.read(bytes_, false);
    if (header_.verdict == PictureHeader::Verdict::Refused) bytes_.clear();
    return header_.verdict;
}

PictureHeader::Verdict PictureArrival::finish() {
    if (header_.verdict != PictureHeader::Verdict::Refused) header_ = reader_.read(bytes_, true);
    return header_.verdict;
}
