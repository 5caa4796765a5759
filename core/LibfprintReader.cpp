// GLib's headers come before Qt's: they use names that Qt defines as macros (signals).
#include <fprint.h>

#include "LibfprintReader.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {
// Used when parameter slot 0 holds 0 or less, see placementMs().
constexpr int kDefaultTimeoutSeconds = 15;
// A scan the device could not use (finger too short, off centre...): the attempt passes
// without the pause and beeps of a real mismatch.
constexpr qint16 kVerifyRetry = 3;
constexpr char kNeutralGrey = char(0xC8);

// GLib strings may be null; they become an empty QString here, so callers can compare or format
// them without a check.
QString text(const char* s)
{
    return QString::fromUtf8(s ? s : "");
}

// The picture of a scan, scaled to the reader image size; empty when the print carries none.
QByteArray imageOf(FpPrint* print)
{
    // The image still belongs to the print, so nothing is released here and the pixels must be
    // copied before the print goes away.
    FpImage* image = print ? fp_print_get_image(print) : nullptr;
    if (!image)
        return {};
    gsize length = 0;
    const guchar* data = fp_image_get_data(image, &length);
    const int w = int(fp_image_get_width(image));
    const int h = int(fp_image_get_height(image));
    // One byte per pixel is expected: a 100 x 200 picture needs at least 20000 bytes, and a
    // shorter buffer would be read past its end below.
    if (!data || w <= 0 || h <= 0 || length < gsize(w) * gsize(h))
        return {};
    // This QImage wraps the print's pixels without copying them. The line length w is passed
    // because the rows are packed, while QImage by default expects rows padded to 4 bytes.
    const QImage source(data, w, h, w, QImage::Format_Grayscale8);
    const QImage scaled = source.scaled(kFingerImageWidth, kFingerImageHeight,
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out(kFingerImageBytes, '\0');
    // Copied row by row, since QImage may pad its scan lines while the result must be packed, with
    // exactly kFingerImageWidth bytes per row.
    for (int y = 0; y < kFingerImageHeight; ++y)
        memcpy(out.data() + y * kFingerImageWidth, scaled.constScanLine(y), kFingerImageWidth);
    return out;
}

bool isRemoved(FpDevice* dev)
{
    gboolean removed = FALSE;
    g_object_get(dev, "removed", &removed, nullptr);
    return removed;
}
} // namespace

struct LibfprintReader::State
{
    // Empty means that the first device present is taken.
    QString wanted;
    int windDownMs = 10000;
    FpContext* ctx = nullptr;
    FpDevice* dev = nullptr;
    // Signal connection on dev; 0 when none is connected.
    gulong fingerHandler = 0;
    bool fingerNeeded = false;
    QString kind;
    QString problem;
    ReaderParams params{kDefaultTimeoutSeconds, 0, 0, 0, 0, 3, 0};

    // The operation in progress.
    GCancellable* cancel = nullptr;
    // Set by startOperation() and cleared by the completion callback of the operation. While it is
    // true libfprint still holds a pointer to this State, so the device must be neither closed nor
    // released.
    bool running = false;
    bool timedOut = false;
    GError* error = nullptr;
    // The innermost local loop of waitUntil(), or null when nothing waits; wake() quits it.
    QEventLoop* loop = nullptr;
    // Either empty or exactly kFingerImageBytes long, as imageOf() returns it.
    QByteArray lastImage;

    // Enrollment.
    bool enrolling = false;
    // Stages the device has completed, against stages already handed out by
    // IBE_WIN_EnrollPlcFngr(). The difference is what can be answered without waiting.
    int stagesReported = 0;
    int stagesTaken = 0;
    FpPrint* enrolled = nullptr;
    QByteArray enrolledBytes;

    // Verification.
    QByteArray storedBytes;
    FpPrint* stored = nullptr;
    bool storedUsable = false;
    int attempts = 0;
    bool reported = false;
    bool matched = false;
    bool retry = false;
    qint16 verifyStatus = kVerifyFailure;

    // The callbacks hold a raw pointer to this State, so a running operation is cancelled and
    // given windDownMs to end before the objects it uses are released. The device goes before the
    // context that listed it.
    ~State()
    {
        if (running && cancel)
            g_cancellable_cancel(cancel);
        waitUntil([this] { return !running; }, windDownMs);
        dropDevice();
        g_clear_object(&stored);
        g_clear_object(&enrolled);
        g_clear_object(&cancel);
        g_clear_error(&error);
        g_clear_object(&ctx);
    }

    // Quitting the loop decides nothing by itself: waitUntil() tests its condition again and goes
    // back to waiting if it does not hold yet.
    void wake()
    {
        if (loop)
            loop->quit();
    }

    int placementMs() const { return (params[0] > 0 ? params[0] : kDefaultTimeoutSeconds) * 1000; }

    // Lets the event loop (and with it GLib's default context) run until done() holds or ms
    // pass; true when done() holds.
    bool waitUntil(const std::function<bool()>& done, int ms)
    {
        if (done())
            return true;
        if (!QCoreApplication::instance()) {
            // Program end, after the application object: GLib alone.
            const gint64 deadline = g_get_monotonic_time() + gint64(ms) * 1000;
            // The iteration does not block, so the deadline is checked even when GLib has no
            // events; the 1 ms sleep keeps the loop from using a full processor core.
            while (!done() && g_get_monotonic_time() < deadline) {
                if (!g_main_context_iteration(nullptr, FALSE))
                    g_usleep(1000);
            }
            return done();
        }
        QEventLoop local;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &local, &QEventLoop::quit);
        // Qt normally runs on GLib's context; built without it, GLib is pumped by hand.
        QTimer pump;
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
            QObject::connect(&pump, &QTimer::timeout, &local, [] {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
            });
            pump.start(5);
        }
        // Waits can nest, because events handled in one may start another. The outer loop is put
        // back afterwards so that wake() reaches the innermost loop still waiting.
        QEventLoop* outer = loop;
        loop = &local;
        limit.start(ms);
        // exec() returns on wake() or on the time limit. The single-shot timer is inactive once it
        // has fired, which ends the loop even if done() still does not hold.
        while (!done() && limit.isActive())
            local.exec();
        loop = outer;
        return done();
    }

    // Expects that no operation is in progress, since cancel and error are replaced. A new
    // GCancellable is made each time because a cancelled one stays cancelled and would stop the
    // next operation at once.
    void startOperation()
    {
        g_clear_object(&cancel);
        g_clear_error(&error);
        cancel = g_cancellable_new();
        running = true;
        timedOut = false;
    }

    // Cancelling is a request; the operation has ended when its callback clears running. That may
    // not happen within windDownMs, so running can still be true on return.
    void cancelAndWait()
    {
        if (!running)
            return;
        g_cancellable_cancel(cancel);
        waitUntil([this] { return !running; }, windDownMs);
    }

    void dropDevice()
    {
        if (!dev)
            return;
        // Disconnected before the close, so that status changes during it no longer reach
        // onFingerStatus().
        if (fingerHandler)
            g_signal_handler_disconnect(dev, fingerHandler);
        fingerHandler = 0;
        fingerNeeded = false;
        // A device with an operation in progress cannot be closed, so the close is skipped then
        // and just the reference is given up.
        if (fp_device_is_open(dev) && !running) {
            // Shared with the callback, which may come after we stop waiting for it.
            auto closed = std::make_shared<bool>(false);
            fp_device_close(
                dev, nullptr,
                [](GObject* source, GAsyncResult* res, gpointer data) {
                    // The error is not asked for: whether the close succeeds or fails, the flag is
                    // set and the wait below can end.
                    fp_device_close_finish(FP_DEVICE(source), res, nullptr);
                    auto* flag = static_cast<std::shared_ptr<bool>*>(data);
                    **flag = true;
                    delete flag;
                },
                new std::shared_ptr<bool>(closed));
            waitUntil([closed] { return *closed; }, windDownMs);
        }
        g_clear_object(&dev);
        kind.clear();
    }

    // Calls the finger-wait hook on the change from "not needed" to "needed". Example: needed
    // calls it, needed plus present does not, not needed resets the flag, and the next needed
    // calls it again.
    static void onFingerStatus(GObject* obj, GParamSpec*, gpointer data)
    {
        auto* s = static_cast<State*>(data);
        const bool needed = fp_device_get_finger_status(FP_DEVICE(obj)) & FP_FINGER_STATUS_NEEDED;
        // Only when the device starts to ask: the flag stays while the finger lies on it.
        const bool starts = needed && !s->fingerNeeded;
        s->fingerNeeded = needed;
        if (!starts)
            return;
        // Queued: the hook must not run inside libfprint's own signal emission.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { notifyFingerWait(); }, Qt::QueuedConnection);
    }

    // Sets the text that takeProblem() hands out. A retry error means a poor scan and a
    // cancellation was asked for here, so neither counts as a problem. Removal is tested before
    // the general case because an unplugged device can also show up as some other error.
    void noteDeviceError()
    {
        if (!error || error->domain == FP_DEVICE_RETRY)
            return;
        if (g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_REMOVED) ||
            (dev && isRemoved(dev)))
            problem = QStringLiteral("The fingerprint reader was disconnected.  Please plug it "
                                     "in again and repeat the scan.");
        else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            problem = QStringLiteral("The fingerprint reader reported an error: %1")
                          .arg(text(error->message));
    }

    // Lets IBE_WIN_EnrollComplete() tell a hardware failure from an enrollment that just did not
    // succeed; retry errors have their own domain and do not count.
    bool deviceErrorOrRemoved() const
    {
        return (error && error->domain == FP_DEVICE_ERROR) || (dev && isRemoved(dev));
    }
};

LibfprintReader::LibfprintReader(const QString& deviceName) : d(std::make_unique<State>())
{
    d->wanted = deviceName.trimmed();
}

// State cannot see the reader's public windDownMs, so the value is copied first; ~State runs after
// this body, when the member d is destroyed, and uses it for its waits.
LibfprintReader::~LibfprintReader()
{
    d->windDownMs = windDownMs;
}

// Can be called again at any time: a device that is open and still plugged in is kept, a removed
// or half-opened one is dropped and the search starts afresh. Returns kReaderReady, or 0 with the
// reason in problem.
qint16 LibfprintReader::IBE_WIN_Initialization()
{
    d->windDownMs = windDownMs;
    d->problem.clear();
    d->cancelAndWait();
    if (d->dev && isRemoved(d->dev))
        d->dropDevice();
    if (d->dev && fp_device_is_open(d->dev))
        return kReaderReady;
    d->dropDevice();

    // Created and enumerated on the first call; later calls read the device list of the same
    // context again.
    if (!d->ctx) {
        d->ctx = fp_context_new();
        fp_context_enumerate(d->ctx);
    }
    GPtrArray* devices = fp_context_get_devices(d->ctx);
    FpDevice* chosen = nullptr;
    for (guint i = 0; devices && i < devices->len && !chosen; ++i) {
        auto* dev = FP_DEVICE(g_ptr_array_index(devices, i));
        if (isRemoved(dev))
            continue;
        // The wanted text may be the name, the driver or the device id, in any case; the first
        // device that fits any of them wins.
        const QString wanted = d->wanted;
        if (wanted.isEmpty() ||
            text(fp_device_get_name(dev)).compare(wanted, Qt::CaseInsensitive) == 0 ||
            text(fp_device_get_driver(dev)).compare(wanted, Qt::CaseInsensitive) == 0 ||
            text(fp_device_get_device_id(dev)).compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = dev;
    }
    if (!chosen) {
        d->problem = d->wanted.isEmpty()
                         ? QStringLiteral("No fingerprint reader was found.  Please check that "
                                          "it is plugged in.")
                         : QStringLiteral("The fingerprint reader \"%1\" was not found.  Please "
                                          "check that it is plugged in.")
                               .arg(d->wanted);
        return 0;
    }

    // The list belongs to the context, so the reader takes its own reference, which dropDevice()
    // gives back.
    d->dev = FP_DEVICE(g_object_ref(chosen));
    d->startOperation();
    fp_device_open(
        d->dev, d->cancel,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* s = static_cast<State*>(data);
            fp_device_open_finish(FP_DEVICE(source), res, &s->error);
            s->running = false;
            s->wake();
        },
        d.get());
    // An open that takes too long is cancelled and gets the same time again to wind down.
    if (!d->waitUntil([this] { return !d->running; }, windDownMs))
        d->cancelAndWait();
    if (d->running || d->error || !fp_device_is_open(d->dev)) {
        d->problem =
            QStringLiteral("The fingerprint reader could not be opened: %1")
                .arg(d->error ? text(d->error->message) : QStringLiteral("it did not answer"));
        // While the open is still running its callback will come later, so the device is kept; the
        // next call waits for it first.
        if (!d->running)
            d->dropDevice();
        return 0;
    }
    d->fingerHandler = g_signal_connect(d->dev, "notify::finger-status",
                                        G_CALLBACK(&State::onFingerStatus), d.get());
    // A driver named "abc" gives "libfprint:abc".
    d->kind = QStringLiteral("libfprint:") + text(fp_device_get_driver(d->dev));
    return kReaderReady;
}

void LibfprintReader::IBE_WIN_SetSysParam(const ReaderParams& p)
{
    d->params = p;
}

void LibfprintReader::IBE_WIN_GetSysParam(ReaderParams& p)
{
    p = d->params;
    if (d->dev)
        p[4] = qint16(fp_device_get_nr_enroll_stages(d->dev));
}

// Starts one device operation that covers all stages and returns at once. Without an open device
// enrolling stays false, which makes IBE_WIN_EnrollPlcFngr() answer with an error.
void LibfprintReader::IBE_WIN_EnrollStart()
{
    d->cancelAndWait();
    d->enrolling = false;
    d->stagesReported = 0;
    d->stagesTaken = 0;
    d->lastImage.clear();
    d->enrolledBytes.clear();
    g_clear_object(&d->enrolled);
    if (!d->dev || !fp_device_is_open(d->dev))
        return;
    d->startOperation();
    d->enrolling = true;
    // The new print is a template with a floating reference that the call takes over, so it is not
    // released here.
    fp_device_enroll(
        d->dev, fp_print_new(d->dev), d->cancel,
        [](FpDevice*, gint completed, FpPrint* print, gpointer data, GError* error) {
            auto* s = static_cast<State*>(data);
            if (error)
                return; // a scan the device could not use: it asks for the finger again
            s->stagesReported = completed;
            s->lastImage = imageOf(print);
            s->wake();
        },
        d.get(), nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* s = static_cast<State*>(data);
            // The finished print is owned by State from here on; it is null when the enrollment
            // failed, and error then tells why.
            s->enrolled = fp_device_enroll_finish(FP_DEVICE(source), res, &s->error);
            s->running = false;
            s->wake();
        },
        d.get());
}

// Hands out one completed stage per call. If the device has reported 2 stages and none was taken,
// the next two calls return kPlaceCaptured without waiting.
qint16 LibfprintReader::IBE_WIN_EnrollPlcFngr()
{
    if (!d->enrolling) {
        if (d->problem.isEmpty())
            d->problem = QStringLiteral("The fingerprint reader is not open.");
        return kPlaceVideoError;
    }
    const bool done = d->waitUntil(
        [this] { return d->stagesReported > d->stagesTaken || !d->running; }, d->placementMs());
    // Checked before the time-out and the end of the operation, so the last stage is still
    // delivered when the enrollment has already finished.
    if (d->stagesReported > d->stagesTaken) {
        ++d->stagesTaken;
        return kPlaceCaptured;
    }
    if (!done) {
        // Remembered for IBE_WIN_EnrollComplete(), which would otherwise see just a cancelled
        // operation.
        d->timedOut = true;
        d->cancelAndWait();
        return kPlaceTimeout;
    }
    d->noteDeviceError();
    return kPlaceVideoError;
}

void LibfprintReader::IBE_WIN_EnrollRmvFngr()
{
    // The device waits for the finger to be lifted itself before its next stage.
}

void LibfprintReader::IBE_WIN_EnrollComplete(EnrollRecord& r)
{
    r = EnrollRecord{};
    // With 5 stages needed and 3 taken the device would wait for a finger nobody is asked for.
    // Once all are taken, it is left to finish the print by itself.
    if (d->running && d->dev && d->stagesTaken < fp_device_get_nr_enroll_stages(d->dev))
        d->cancelAndWait(); // the window stopped asking for placements
    if (!d->waitUntil([this] { return !d->running; }, windDownMs))
        d->cancelAndWait();
    d->enrolling = false;

    if (d->enrolled && !d->error) {
        guchar* data = nullptr;
        gsize length = 0;
        GError* error = nullptr;
        if (fp_print_serialize(d->enrolled, &data, &length, &error)) {
            // The bytes are copied, so the GLib buffer can be freed right after.
            d->enrolledBytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
            g_free(data);
            r.status = kEnrollOk;
        } else {
            d->problem = QStringLiteral("The fingerprint could not be stored: %1")
                             .arg(text(error ? error->message : nullptr));
            g_clear_error(&error);
            r.status = kEnrollFailure;
        }
        g_clear_object(&d->enrolled);
        return;
    }
    g_clear_object(&d->enrolled);
    // Tested first, because a time-out also cancels the operation and leaves an error behind.
    if (d->timedOut)
        r.status = kEnrollTimeout;
    else if (!d->dev || d->deviceErrorOrRemoved()) {
        d->noteDeviceError();
        if (d->problem.isEmpty())
            d->problem = QStringLiteral("The fingerprint reader is not open.");
        r.status = kEnrollHardware;
    } else
        r.status = kEnrollFailure;
}

// The template argument is not used: the print comes from setStoredPrint(), which must therefore
// be called before this. Nothing starts on the device yet; the print is only decoded and checked
// against the open device.
void LibfprintReader::IBE_WIN_VerifyStart(const ReaderTemplate&)
{
    d->cancelAndWait();
    d->attempts = 0;
    g_clear_object(&d->stored);
    d->storedUsable = false;
    if (!d->storedBytes.isEmpty()) {
        d->stored =
            fp_print_deserialize(reinterpret_cast<const guchar*>(d->storedBytes.constData()),
                                 gsize(d->storedBytes.size()), nullptr);
        d->storedUsable = d->stored && d->dev && fp_print_compatible(d->stored, d->dev);
    }
}

// Each call is one attempt with its own device operation. kPlaceCaptured means that a result is
// ready in verifyStatus, not that the finger matched; IBE_WIN_VerifyComplete() hands it out.
qint16 LibfprintReader::IBE_WIN_VerifyPlcFngr()
{
    ++d->attempts;
    d->lastImage.clear();
    d->reported = false;
    if (!d->dev || !fp_device_is_open(d->dev)) {
        if (d->problem.isEmpty())
            d->problem = QStringLiteral("The fingerprint reader is not open.");
        return kPlaceVideoError;
    }
    // With slot 5 at 3, the fourth call fails here without using the device; 0 or less sets no
    // limit.
    if (d->params[5] > 0 && d->attempts > d->params[5]) {
        d->verifyStatus = kVerifyFailure;
        return kPlaceCaptured;
    }
    if (!d->storedUsable) {
        // Not a print this device can read (damaged, or made by another reader).
        d->verifyStatus = kVerifyChecksum;
        return kPlaceCaptured;
    }
    d->startOperation();
    d->matched = false;
    d->retry = false;
    fp_device_verify(
        d->dev, d->stored, d->cancel,
        [](FpDevice*, FpPrint* match, FpPrint* print, gpointer data, GError* error) {
            auto* s = static_cast<State*>(data);
            // This report comes before the operation ends. An error here stands for an unusable
            // scan, and a null match for a finger that is not the stored one.
            s->reported = true;
            s->retry = error != nullptr;
            s->matched = match != nullptr;
            s->lastImage = imageOf(print);
            s->wake();
        },
        d.get(), nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* s = static_cast<State*>(data);
            fp_device_verify_finish(FP_DEVICE(source), res, nullptr, nullptr, &s->error);
            s->running = false;
            s->wake();
        },
        d.get());
    // Waits for the report, not for the end of the operation, so the result can be shown while the
    // finger still lies on the reader. IBE_WIN_VerifyRmvFngr() waits for the rest.
    const bool done = d->waitUntil([this] { return d->reported || !d->running; }, d->placementMs());
    if (d->reported) {
        // Retry goes first: an unusable scan has no match either and would otherwise count as a
        // wrong finger.
        d->verifyStatus = d->retry     ? kVerifyRetry
                          : d->matched ? qint16(kVerifyMatch)
                                       : qint16(kVerifyNoMatch);
        return kPlaceCaptured;
    }
    if (!done) {
        d->timedOut = true;
        d->cancelAndWait();
        return kPlaceTimeout;
    }
    // The operation can also end with a retry error and no report; that is treated as the same
    // unusable scan.
    if (d->error && d->error->domain == FP_DEVICE_RETRY) {
        d->verifyStatus = kVerifyRetry;
        return kPlaceCaptured;
    }
    d->noteDeviceError();
    return kPlaceVideoError;
}

// Must follow a placement before the next one, as it brings the running operation to its end.
void LibfprintReader::IBE_WIN_VerifyRmvFngr()
{
    if (d->enrolling) {
        // A practice scan: one stage of an enrollment that is not finished.
        d->cancelAndWait();
        d->enrolling = false;
        return;
    }
    // The operation ends when the finger is lifted.
    if (!d->waitUntil([this] { return !d->running; }, windDownMs))
        d->cancelAndWait();
}

void LibfprintReader::IBE_WIN_VerifyComplete(VerifyRecord& r)
{
    r.status = d->verifyStatus;
}

// The buffer leaves with exactly kFingerImageBytes, whether a picture exists or not, as fill()
// also resizes it.
void LibfprintReader::IBE_WIN_GetBinaryImage(QByteArray& buffer)
{
    if (d->lastImage.size() == kFingerImageBytes)
        buffer = d->lastImage;
    else
        buffer.fill(kNeutralGrey, kFingerImageBytes);
}

QString LibfprintReader::printKind() const
{
    return d->kind.isEmpty() ? QStringLiteral("libfprint") : d->kind;
}

QByteArray LibfprintReader::enrolledPrint() const
{
    return d->enrolledBytes;
}

// Only keeps the bytes; a change takes effect at the next IBE_WIN_VerifyStart().
void LibfprintReader::setStoredPrint(const QByteArray& print)
{
    d->storedBytes = print;
}

// Reading clears the text, so a problem is handed out once.
QString LibfprintReader::takeProblem()
{
    return std::exchange(d->problem, QString());
}
