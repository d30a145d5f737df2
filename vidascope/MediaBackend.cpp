/*
 * Finds out whether GStreamer starts and has the listed elements, and turns a failure into a text
 * for the user. Problem runs the steps in order: it stops at once if another back-end is chosen,
 * then initialises GStreamer, and looks up elements only after that, since GStreamer must be
 * initialised first.
 */
#include "vidascope/MediaBackend.h"

#include <gst/gst.h>

namespace MediaBackend {

namespace {

bool GStreamerHas(const QString& element) {
    GstElementFactory* factory = gst_element_factory_find(element.toLatin1().constData());
    if (!factory)
        return false;
    // The lookup hands over a reference that has to be released. Only the factory is looked for;
    // no element is made.
    gst_object_unref(factory);
    return true;
}

bool UsesGStreamer() {
    const QString chosen = qEnvironmentVariable("QT_MEDIA_BACKEND");
    // An unset variable reads as empty and so counts as GStreamer. "GStreamer" matches in any
    // letter case, while "ffmpeg" does not.
    return chosen.isEmpty() || chosen.compare(QLatin1String("gstreamer"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList NeededElements() {
    return {// GStreamer's own core elements
            QStringLiteral("input-selector"), QStringLiteral("queue"), QStringLiteral("identity"),
            QStringLiteral("fakesink"),
            // gstreamer1.0-plugins-base
            QStringLiteral("videoconvert"), QStringLiteral("audioconvert"),
            QStringLiteral("audioresample"), QStringLiteral("volume"), QStringLiteral("decodebin"),
            QStringLiteral("uridecodebin"),
            // gstreamer1.0-plugins-good
            QStringLiteral("autoaudiosink")};
}

QStringList MissingElements(const std::function<bool(const QString&)>& hasElement) {
    QStringList missing;
    for (const QString& element : NeededElements()) {
        if (!hasElement(element))
            missing << element;
    }
    return missing;
}

QString Problem() {
    if (!UsesGStreamer())
        return QString();
    GError* error = nullptr;
    // Unlike gst_init, this call reports a failure to the caller instead of ending the program.
    if (!gst_init_check(nullptr, nullptr, &error)) {
        // The message is copied before the error is freed, and the reason stays empty if no error
        // was set.
        const QString reason = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            g_error_free(error);
        return QStringLiteral("The media back-end cannot start GStreamer (%1), so nothing can be "
                              "played.")
            .arg(reason);
    }
    const QStringList missing = MissingElements(GStreamerHas);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("The media back-end is incomplete, so nothing can be played.\n\n"
                          "GStreamer elements missing: %1.\n\n"
                          "Install the packages gstreamer1.0-plugins-base and "
                          "gstreamer1.0-plugins-good.")
        .arg(missing.join(QStringLiteral(", ")));
}

} // namespace MediaBackend
