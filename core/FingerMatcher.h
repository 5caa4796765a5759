#pragma once

#include "FingerprintReader.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

// The simulated reader's image pipeline: virtual fingers, feature extraction, templates and
// matching scores. Plain functions, so the matcher's quality can be measured directly.
namespace FingerMatch {

// A template describes a kRegion x kRegion window of the first enrollment scan: one ridge bit
// per pixel (values 0..575), then a header (values 576..599) with a checksum in value 599.
constexpr int kRegion = 96;
constexpr int kRegionLeft = 24;
constexpr int kRegionTop = 16;
// How far a live scan may lie from the enrollment position, in pixels either way.
constexpr int kSearch = 12;
// Scores run from 0 (chance agreement of ridges) to 200 (identical ridges).
constexpr int kMaxScore = 200;

struct Features
{
    QVector<float> contrast; // grey value minus local mean, per pixel (dark ridges negative)
    std::array<std::uint64_t, kFingerImageHeight * 3> ridge{}; // 1 = ridge pixel
    std::array<std::uint64_t, kFingerImageHeight * 3> valid{}; // 1 = clear ridges here
    int quality = 0; // 0..200: ridge clarity over the window (200: firm, clean contact throughout)
};

Features extractFeatures(const QByteArray& image);

// Best agreement of a template with a live scan over the allowed shifts.
struct Match
{
    int score = 0;
    int dx = 0;
    int dy = 0;
};
Match matchTemplate(const ReaderTemplate& t, const Features& live);

// Builds a template from enrollment scans: the later scans are aligned to the first and their
// ridges averaged. minScore receives the lowest agreement of a later scan with the first, and
// minQuality the lowest scan quality.
ReaderTemplate makeTemplate(const QVector<QByteArray>& scans, int* minScore = nullptr,
                            int* minQuality = nullptr);

// Percentage of the template's window with ridges clear enough to compare.
int usableShare(const ReaderTemplate& t);

bool checksumOk(const ReaderTemplate& t);
qint16 checksumOf(const ReaderTemplate& t);

} // namespace FingerMatch

// Virtual fingers: a key (any text, by convention "UserId/FingerId") names a finger with a ridge
// pattern of its own; every scan of it lies a little shifted and turned, pressed a little harder
// or lighter, with noise and dry patches of its own.
namespace VirtualFinger {
QString key(const QString& userId, int fingerId);
// One scan of the finger; the same key and scan number give the same image.
QByteArray scan(const QString& key, quint64 scanNumber);
} // namespace VirtualFinger
