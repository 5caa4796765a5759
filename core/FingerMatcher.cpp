/*
 * Turns grey fingerprint images into ridge bits, combines several scans into one template, scores
 * a live scan against a template, and draws artificial scans from a text key. extractFeatures()
 * feeds both sides: makeTemplate() uses matchTemplate() to align later scans to the first before
 * summing them, and matchTemplate() searches small shifts for the best agreement. Ridge data
 * travels as packed bits, lowest bit leftmost, so that whole rows are compared with a few word
 * operations. In VirtualFinger the key fixes the ridge pattern and the scan number fixes how that
 * pattern is placed and disturbed.
 */
#include "FingerMatcher.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int W = kFingerImageWidth;
constexpr int H = kFingerImageHeight;
// Three words hold at most 192 pixels, so W must not exceed that.
constexpr int kWords = 3;     // 64-bit words per image row
constexpr int kRowValues = 6; // Int16 values per template row (96 bits)
constexpr int kBlock = 8;     // template mask blocks of 8 x 8 pixels
constexpr int kBlocks = FingerMatch::kRegion / kBlock;
constexpr int kMagic = 0x5A46;
constexpr int kVersion = 1;
// Positions in the template behind the ridge bits, which fill 96 rows of 6 values, 0 to 575. The
// mask takes 580 to 588. build() leaves 591 to 598 at zero, but the checksum covers them.
enum Header
{
    kHMagic = 576,
    kHVersion = 577,
    kHLeft = 578,
    kHTop = 579,
    kHMask = 580, // 9 values, 144 block bits
    kHScans = 589,
    kHQuality = 590,
    kHChecksum = 599
};
// Ridge contrast (grey levels, root mean square) of a firmly placed, clean finger.
constexpr double kStrongRidges = 60.0;
// Less agreement than this share of the window counts as no comparison at all.
constexpr int kMinOverlap = FingerMatch::kRegion * FingerMatch::kRegion * 2 / 5;

// Mean over a (2r+1)^2 window, counting only the pixels inside the image.
std::vector<float> boxMean(const std::vector<float>& src, int r)
{
    // A table of running sums with an extra zero row and column: entry (y + 1, x + 1) is the sum
    // of all pixels up to and including (x, y). The zero border spares the lookups below a special
    // case at the top and left edges.
    std::vector<double> sum(size_t((W + 1) * (H + 1)), 0.0);
    for (int y = 0; y < H; ++y) {
        double row = 0;
        for (int x = 0; x < W; ++x) {
            row += src[size_t(y * W + x)];
            sum[size_t((y + 1) * (W + 1) + x + 1)] = sum[size_t(y * (W + 1) + x + 1)] + row;
        }
    }
    std::vector<float> out(src.size());
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(0, y - r), y1 = std::min(H, y + r + 1);
        for (int x = 0; x < W; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(W, x + r + 1);
            // Four corners give the sum of any rectangle, so the cost does not grow with r. At
            // pixel (0, 0) with r = 1 the window is cut to 2 x 2 and the sum is divided by 4.
            const double s = sum[size_t(y1 * (W + 1) + x1)] - sum[size_t(y0 * (W + 1) + x1)] -
                             sum[size_t(y1 * (W + 1) + x0)] + sum[size_t(y0 * (W + 1) + x0)];
            out[size_t(y * W + x)] = float(s / ((y1 - y0) * (x1 - x0)));
        }
    }
    return out;
}

void setBit(std::uint64_t* row, int x)
{
    // x = 70 sets bit 6 of word 1.
    row[x >> 6] |= std::uint64_t(1) << (x & 63);
}

// 64 bits of an image row starting at bit s (bits past the row's end are 0).
std::uint64_t bitsAt(const std::uint64_t* row, int s)
{
    // s must not be negative; matchTemplate() checks the template's position before it cuts rows.
    // s = 70 starts at word 1, bit 6.
    const int w = s >> 6, b = s & 63;
    if (w >= kWords)
        return 0;
    std::uint64_t v = row[w] >> b;
    // With b = 0 the word is already complete, and a shift by 64 would be undefined.
    if (b && w + 1 < kWords)
        v |= row[w + 1] << (64 - b);
    return v;
}

struct Bits96
{
    std::uint64_t lo = 0, hi = 0; // hi holds 32 bits
};

Bits96 window(const std::uint64_t* row, int s)
{
    return {bitsAt(row, s), bitsAt(row, s + 64) & 0xFFFFFFFFull};
}

int popcount(const Bits96& b)
{
    return std::popcount(b.lo) + std::popcount(b.hi);
}

// Template values are signed. Widening a negative one directly would fill the upper bits with ones
// and spoil the neighbouring pixels when rows are joined.
quint16 u16(qint16 v)
{
    return quint16(v);
}

qint16 s16(quint16 v)
{
    return qint16(v);
}

Bits96 templateRow(const ReaderTemplate& t, int r)
{
    // Undoes the packing in makeTemplate(): value k of a row holds pixels 16k to 16k + 15, the
    // first four values in lo and the last two in hi.
    Bits96 b;
    for (int k = 0; k < 4; ++k)
        b.lo |= std::uint64_t(u16(t[size_t(r * kRowValues + k)])) << (16 * k);
    for (int k = 0; k < 2; ++k)
        b.hi |= std::uint64_t(u16(t[size_t(r * kRowValues + 4 + k)])) << (16 * k);
    return b;
}

bool blockBit(const ReaderTemplate& t, int block)
{
    return (u16(t[size_t(kHMask + block / 16)]) >> (block % 16)) & 1;
}

Bits96 maskRow(const ReaderTemplate& t, int r)
{
    Bits96 b;
    // Spreads block bits to pixels. Row 17 lies in block row 2, blocks 24 to 35, and block column
    // 8 is the first to go into hi.
    const int br = r / kBlock;
    for (int bc = 0; bc < kBlocks; ++bc) {
        if (!blockBit(t, br * kBlocks + bc))
            continue;
        for (int x = bc * kBlock; x < (bc + 1) * kBlock; ++x) {
            if (x < 64)
                b.lo |= std::uint64_t(1) << x;
            else
                b.hi |= std::uint64_t(1) << (x - 64);
        }
    }
    return b;
}

int scoreOf(int agree, int overlap)
{
    if (overlap < kMinOverlap)
        return 0;
    // Two unrelated patterns agree on about half their pixels, so a share of 0.5 scores 0 and
    // anything lower is raised to 0. A share of 0.75 gives 100 before the upper limit is applied.
    const double share = double(agree) / overlap;
    return std::clamp(int(std::lround((share - 0.5) * 400.0)), 0, FingerMatch::kMaxScore);
}

} // namespace

namespace FingerMatch {

Features extractFeatures(const QByteArray& image)
{
    Features f;
    // Sized before the length check because makeTemplate() reads contrast without asking whether
    // the image was accepted.
    f.contrast.resize(W * H);
    if (image.size() != kFingerImageBytes)
        return f;
    std::vector<float> grey(size_t(W * H));
    for (int i = 0; i < W * H; ++i)
        grey[size_t(i)] = float(quint8(image[i]));
    // A light blur against pixel noise, then the local mean over about one and a half ridge
    // periods: what is darker than its surroundings is ridge.
    const std::vector<float> smooth = boxMean(grey, 1);
    const std::vector<float> mean = boxMean(smooth, 6);
    std::vector<float> sq(size_t(W * H));
    for (int i = 0; i < W * H; ++i) {
        // Negative means darker than the surroundings, which is ridge. The sign convention is
        // relied on again when makeTemplate() sums contrast.
        const float c = smooth[size_t(i)] - mean[size_t(i)];
        f.contrast[i] = c;
        sq[size_t(i)] = c * c;
    }
    const std::vector<float> energy = boxMean(sq, 6);
    double clarity = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int i = y * W + x;
            std::uint64_t* ridgeRow = f.ridge.data() + y * kWords;
            std::uint64_t* validRow = f.valid.data() + y * kWords;
            if (f.contrast[i] < 0)
                setBit(ridgeRow, x);
            // Clear ridges swing well above the noise; the border rows have half a window.
            const bool inside = x >= 4 && y >= 4 && x < W - 4 && y < H - 4;
            // energy is a mean square, so comparing it with 12 squared asks for a swing of 12 grey
            // levels without taking a root.
            if (inside && energy[size_t(i)] > 12.0f * 12.0f) {
                setBit(validRow, x);
                // Quality looks at the template window alone. A valid pixel with a swing of 30
                // adds 0.5 and one of 60 or more adds 1, so a window full of strong ridges reaches
                // kMaxScore.
                if (x >= kRegionLeft && x < kRegionLeft + kRegion && y >= kRegionTop &&
                    y < kRegionTop + kRegion)
                    clarity += std::min(1.0, std::sqrt(double(energy[size_t(i)])) / kStrongRidges);
            }
        }
    }
    f.quality = int(clarity * kMaxScore / (kRegion * kRegion));
    return f;
}

qint16 checksumOf(const ReaderTemplate& t)
{
    quint32 sum = 0;
    // Weighting by position makes exchanged values change the sum, which wraps modulo 2^32. The
    // checksum's own slot is left out, so the function can run before or after it is filled.
    for (int i = 0; i < kHChecksum; ++i)
        sum += quint32(u16(t[size_t(i)])) * quint32(i + 1);
    return s16(quint16((sum ^ (sum >> 16)) & 0xFFFF) ^ 0x5A5A);
}

int usableShare(const ReaderTemplate& t)
{
    int blocks = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b)
        if (blockBit(t, b))
            ++blocks;
    // Rounds down: 100 of 144 blocks give 69.
    return blocks * 100 / (kBlocks * kBlocks);
}

bool checksumOk(const ReaderTemplate& t)
{
    // The blank template makeTemplate() returns for no scans already fails on the magic value.
    return u16(t[kHMagic]) == kMagic && t[kHVersion] == kVersion && t[kHChecksum] == checksumOf(t);
}

Match matchTemplate(const ReaderTemplate& t, const Features& live)
{
    Match best;
    if (!checksumOk(t))
        return best;
    const int left = t[kHLeft], top = t[kHTop];
    // The window must stay inside the image at the largest shift in each direction, because the
    // row lookups below have no bounds checks of their own.
    if (left - kSearch < 0 || left + kRegion + kSearch > W || top - kSearch < 0 ||
        top + kRegion + kSearch > H)
        return best;
    std::array<Bits96, kRegion> rows, masks;
    for (int r = 0; r < kRegion; ++r) {
        rows[size_t(r)] = templateRow(t, r);
        masks[size_t(r)] = maskRow(t, r);
    }
    // The live rows cut out once per horizontal shift.
    constexpr int kShifts = 2 * kSearch + 1;
    // Entry y * kShifts + k is live row y cut for horizontal shift k - kSearch. The same cuts
    // serve all vertical shifts, so the bit shifting is not repeated in the search.
    std::vector<Bits96> liveRidge(size_t(H * kShifts)), liveValid(size_t(H * kShifts));
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < kShifts; ++k) {
            const int s = left - kSearch + k;
            liveRidge[size_t(y * kShifts + k)] = window(live.ridge.data() + y * kWords, s);
            liveValid[size_t(y * kShifts + k)] = window(live.valid.data() + y * kWords, s);
        }
    auto agreement = [&](int dy, int k, int rowStep) {
        int agree = 0, overlap = 0;
        for (int r = 0; r < kRegion; r += rowStep) {
            const size_t at = size_t((top + r + dy) * kShifts + k);
            const Bits96& lr = liveRidge[at];
            const Bits96& lv = liveValid[at];
            // Only pixels that are valid on both sides count. The inverted XOR below has ones
            // where the ridge bits are equal: for 1100 against 1010 under mask 1110 it leaves
            // 1000, one agreement out of three.
            const Bits96 m{lv.lo & masks[size_t(r)].lo, lv.hi & masks[size_t(r)].hi};
            overlap += popcount(m);
            agree += popcount(
                Bits96{~(lr.lo ^ rows[size_t(r)].lo) & m.lo, ~(lr.hi ^ rows[size_t(r)].hi) & m.hi});
        }
        // Scaling both counts leaves the share unchanged but brings the overlap up to full size,
        // so kMinOverlap also suits the pass that reads one row in four.
        return scoreOf(agree * rowStep, overlap * rowStep);
    };
    // Every shift on a quarter of the rows, then the best few and their neighbours in full.
    struct Candidate
    {
        int score, dy, k;
    };
    std::vector<Candidate> coarse;
    coarse.reserve(size_t(kShifts * kShifts));
    for (int dy = -kSearch; dy <= kSearch; ++dy)
        for (int k = 0; k < kShifts; ++k)
            coarse.push_back({agreement(dy, k, 4), dy, k});
    // Up to four starting points are kept, since the sparse pass can rank the true shift slightly
    // too low. With their neighbours that makes at most 36 full comparisons.
    const size_t keep = std::min<size_t>(4, coarse.size());
    std::partial_sort(coarse.begin(), coarse.begin() + std::ptrdiff_t(keep), coarse.end(),
                      [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    // Below the lowest possible score, so a shift that scores 0 still replaces it. On equal scores
    // the first one found stays.
    best.score = -1;
    for (size_t c = 0; c < keep; ++c)
        for (int dy = std::max(-kSearch, coarse[c].dy - 1);
             dy <= std::min(kSearch, coarse[c].dy + 1); ++dy)
            for (int k = std::max(0, coarse[c].k - 1); k <= std::min(kShifts - 1, coarse[c].k + 1);
                 ++k) {
                const int score = agreement(dy, k, 1);
                if (score > best.score)
                    best = {score, k - kSearch, dy};
            }
    return best;
}

// Combines the scans into one template. minScore receives the worst match of a later scan with the
// first and minQuality the lowest quality of any scan; either pointer may be null. A single scan
// has nothing to be compared with and reports kMaxScore.
ReaderTemplate makeTemplate(const QVector<QByteArray>& scans, int* minScore, int* minQuality)
{
    ReaderTemplate t{};
    if (minScore)
        *minScore = 0;
    if (minQuality)
        *minQuality = 0;
    if (scans.isEmpty())
        return t;

    // Sums of contrast and of clear pixels over the window, the later scans aligned to the first.
    std::vector<float> sum(size_t(kRegion * kRegion), 0.0f);
    std::vector<int> clear(size_t(kRegion * kRegion), 0);
    auto accumulate = [&](const Features& f, int dx, int dy) {
        for (int r = 0; r < kRegion; ++r)
            for (int c = 0; c < kRegion; ++c) {
                // Adds the shift that matchTemplate() found, so the same spot of the finger falls
                // on the same cell. Pixels pushed outside the image add nothing.
                const int x = kRegionLeft + c + dx, y = kRegionTop + r + dy;
                if (x < 0 || y < 0 || x >= W || y >= H)
                    continue;
                sum[size_t(r * kRegion + c)] += f.contrast[y * W + x];
                if ((f.valid[size_t(y * kWords + (x >> 6))] >> (x & 63)) & 1)
                    ++clear[size_t(r * kRegion + c)];
            }
    };
    // Packs the current sums into a template. The sign of the summed contrast decides ridge or
    // valley, so a clear scan outweighs faint ones: -20, 5 and 5 sum to -10 and give a ridge.
    auto build = [&](int scanCount, int quality) {
        ReaderTemplate out{};
        for (int r = 0; r < kRegion; ++r)
            for (int c = 0; c < kRegion; ++c)
                if (sum[size_t(r * kRegion + c)] < 0) {
                    const int bit = r * kRegion + c;
                    out[size_t(bit / 16)] =
                        s16(quint16(u16(out[size_t(bit / 16)]) | (1u << (bit % 16))));
                }
        for (int br = 0; br < kBlocks; ++br)
            for (int bc = 0; bc < kBlocks; ++bc) {
                int n = 0;
                for (int r = br * kBlock; r < (br + 1) * kBlock; ++r)
                    for (int c = bc * kBlock; c < (bc + 1) * kBlock; ++c)
                        if (clear[size_t(r * kRegion + c)] * 2 >= scanCount)
                            ++n;
                // A block is usable from 32 clear pixels out of 64.
                if (n * 2 >= kBlock * kBlock) {
                    const int block = br * kBlocks + bc;
                    out[size_t(kHMask + block / 16)] =
                        s16(quint16(u16(out[size_t(kHMask + block / 16)]) | (1u << (block % 16))));
                }
            }
        out[kHMagic] = s16(kMagic);
        out[kHVersion] = kVersion;
        out[kHLeft] = kRegionLeft;
        out[kHTop] = kRegionTop;
        out[kHScans] = qint16(scanCount);
        out[kHQuality] = qint16(quality);
        // Must come last, as it covers all the values set above.
        out[kHChecksum] = checksumOf(out);
        return out;
    };

    const Features first = extractFeatures(scans.first());
    accumulate(first, 0, 0);
    int lowestQuality = first.quality;
    int lowestScore = kMaxScore;
    // Built before the loop adds more scans, so later ones are compared with the first alone and
    // not with a growing mixture.
    const ReaderTemplate reference = build(1, first.quality);
    for (int i = 1; i < scans.size(); ++i) {
        const Features f = extractFeatures(scans[i]);
        const Match m = matchTemplate(reference, f);
        lowestScore = std::min(lowestScore, m.score);
        lowestQuality = std::min(lowestQuality, f.quality);
        // A scan that matched badly is added too, at whatever shift was returned; minScore is how
        // the caller learns of it.
        accumulate(f, m.dx, m.dy);
    }
    if (minScore)
        *minScore = lowestScore;
    if (minQuality)
        *minQuality = lowestQuality;
    return build(int(scans.size()), lowestQuality);
}

} // namespace FingerMatch

namespace VirtualFinger {

namespace {

constexpr int kMargin = 14; // room for the shifts and turns of a scan
constexpr int CW = W + 2 * kMargin;
constexpr int CH = H + 2 * kMargin;

// The finger's ridges over a canvas larger than the reader's window, as cos(phase).
struct Canvas
{
    std::vector<float> wave;
};

// Depends on the bytes alone. Qt's own hash is seeded per process by default and would give a key
// a different finger at each start.
quint64 fnv1a(const QByteArray& bytes)
{
    quint64 h = 1469598103934665603ull;
    for (char c : bytes) {
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::shared_ptr<const Canvas> makeCanvas(const QString& key)
{
    // All the numbers below come from this one generator, so adding, removing or reordering a draw
    // changes the finger that belongs to a key.
    std::mt19937_64 rng(fnv1a(key.toUtf8()));
    auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    constexpr double pi = std::numbers::pi;

    // Distance between ridges in pixels.
    const double period = uniform(6.5, 9.0);
    const double cx = CW / 2.0 + uniform(-25, 25);
    const double cy = CH / 2.0 + uniform(-25, 25);
    const double turn = uniform(-0.4, 0.4);
    const double ratio = uniform(0.7, 1.3);
    // Whorl-like (concentric) or arch-like (bent parallel) ridges.
    const bool whorl = uniform(0, 1) < 0.5;
    // The share of concentric rings against bent parallel lines in the phase below.
    const double mix = whorl ? uniform(0.8, 1.0) : uniform(0.0, 0.25);
    const double bump = uniform(10, 25);
    const double bumpWidth = uniform(25, 45);
    struct Wave
    {
        double amp, kx, ky, phase;
    };
    std::vector<Wave> waves;
    for (int i = 0; i < 4; ++i) {
        // Long, gentle waves that bend the ridges. An amplitude of 3 radians moves a ridge by
        // almost half a period.
        const double len = uniform(50, 130), dir = uniform(0, 2 * pi);
        waves.push_back({uniform(1.2, 3.0), 2 * pi / len * std::cos(dir),
                         2 * pi / len * std::sin(dir), uniform(0, 2 * pi)});
    }
    // Ridge endings and forks: a whole turn of phase around each point.
    struct Minutia
    {
        double x, y, sign;
    };
    std::vector<Minutia> minutiae;
    // Truncation gives 12 to 24 points.
    const int n = int(uniform(12, 25));
    for (int i = 0; i < n; ++i)
        minutiae.push_back({uniform(0, CW), uniform(0, CH), uniform(0, 1) < 0.5 ? -1.0 : 1.0});

    auto canvas = std::make_shared<Canvas>();
    canvas->wave.resize(size_t(CW * CH));
    const double c = std::cos(turn), s = std::sin(turn);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
            const double u = c * (x - cx) + s * (y - cy);
            const double v = -s * (x - cx) + c * (y - cy);
            const double rings = std::sqrt(u * u + (ratio * v) * (ratio * v));
            const double arch = v - bump * std::exp(-(u * u) / (bumpWidth * bumpWidth));
            // The phase grows by a whole turn per period: with a period of 8, moving 8 pixels
            // across the ridges leads to the next one.
            double phase = 2 * pi / period * (mix * rings + (1 - mix) * arch);
            for (const Wave& w : waves)
                phase += w.amp * std::sin(w.kx * x + w.ky * y + w.phase);
            // Going once round the point adds or removes one ridge, which makes a line end or fork
            // there. The jump of atan2 is a full turn and vanishes in the cosine.
            for (const Minutia& m : minutiae)
                phase += m.sign * std::atan2(y - m.y, x - m.x);
            canvas->wave[size_t(y * CW + x)] = float(std::cos(phase));
        }
    return canvas;
}

std::shared_ptr<const Canvas> canvasFor(const QString& key)
{
    // Drawing a finger costs far more than scanning it; keep the fingers in recent use.
    static QHash<QString, std::shared_ptr<const Canvas>> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    // The whole cache is dropped at 64 fingers. A canvas still in use lives on through its shared
    // pointer, and a redrawn one comes out the same because the key determines it.
    if (cache.size() >= 64)
        cache.clear();
    auto canvas = makeCanvas(key);
    cache.insert(key, canvas);
    return canvas;
}

float sample(const Canvas& canvas, double x, double y)
{
    // Stops just short of the last column, so that x0 + 1 below is still inside the canvas; rows
    // are treated alike.
    x = std::clamp(x, 0.0, double(CW - 1.001));
    y = std::clamp(y, 0.0, double(CH - 1.001));
    const int x0 = int(x), y0 = int(y);
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) { return double(canvas.wave[size_t(yy * CW + xx)]); };
    // Weighted mean of the four neighbours: fx = 0.25 takes three quarters from the left column.
    return float((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                 (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy);
}

} // namespace

QString key(const QString& userId, int fingerId)
{
    // User "17" with finger 2 gives "17/2". The text seeds the pattern, so a change of format
    // would change the fingers.
    return userId + QLatin1Char('/') + QString::number(fingerId);
}

// Draws one image of the finger. The same key and scan number give the same image again, while
// another number changes shift, turn, pressure, dry patches and noise.
QByteArray scan(const QString& fingerKey, quint64 scanNumber)
{
    const auto canvas = canvasFor(fingerKey);
    // Without the + 1, scan 0 would start from the very seed that makeCanvas() uses.
    std::mt19937_64 rng(fnv1a(fingerKey.toUtf8()) ^ ((scanNumber + 1) * 0x9E3779B97F4A7C15ull));
    auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    std::normal_distribution<double> noise(0.0, 12.0);

    const double dx = uniform(-5, 5), dy = uniform(-5, 5);
    // In radians, a little over one degree either way.
    const double turn = uniform(-0.02, 0.02);
    const double pressure = uniform(-0.25, 0.25);
    const double ex = W / 2.0 + uniform(-3, 3), ey = H / 2.0 + uniform(-3, 3);
    const double rx = uniform(64, 72), ry = uniform(70, 78);
    struct Patch
    {
        double x, y, r;
    };
    std::vector<Patch> dry;
    // Zero, one or two patches, where the ridge contrast falls to 0.35.
    const int patches = int(uniform(0, 3));
    for (int i = 0; i < patches; ++i)
        dry.push_back({uniform(20, W - 20), uniform(20, H - 20), uniform(5, 10)});

    const double c = std::cos(turn), s = std::sin(turn);
    QByteArray image(kFingerImageBytes, '\0');
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Turns the pixel about the image centre, shifts it, then adds kMargin to move from
            // image to canvas coordinates.
            const double px = c * (x - W / 2.0) - s * (y - H / 2.0) + W / 2.0 + dx + kMargin;
            const double py = s * (x - W / 2.0) + c * (y - H / 2.0) + H / 2.0 + dy + kMargin;
            const double wave = sample(*canvas, px, py);
            double strength = 1.0;
            for (const Patch& p : dry)
                if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < p.r * p.r)
                    strength = 0.35;
            // tanh flattens the wave into broad ridges and valleys, and pressure makes the ridges
            // wider or narrower. At wave 1 and pressure 0 the result is about 0.95, a grey level
            // near 60; a valley comes to about 220.
            const double ridge = std::tanh(1.8 * (wave + pressure)) * strength;
            // Contact with the glass fades out towards the edge of the fingertip.
            const double d =
                std::sqrt((x - ex) * (x - ex) / (rx * rx) + (y - ey) * (y - ey) / (ry * ry));
            // Full contact up to d = 0.96, none from 1.08 on, where the bare background of 232
            // remains.
            const double contact = std::clamp((1.08 - d) / 0.12, 0.0, 1.0);
            const double grey =
                contact * (140.0 - 85.0 * ridge) + (1 - contact) * 232.0 + noise(rng);
            // Noise can carry the value past either end, so it is limited before it is cut to a
            // byte; extractFeatures() reads that byte back as unsigned.
            image[y * W + x] = char(std::clamp(int(std::lround(grey)), 0, 255));
        }
    return image;
}

} // namespace VirtualFinger
