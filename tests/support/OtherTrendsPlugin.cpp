// A Trends library of another version, for the tests of its loading: its
// plugin declares an earlier interface id. Loading must refuse it before
// any of its code runs, so it offers nothing.
#include <QObject>

class OtherTrendsPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.zudured.TrendsPlugin/0")
};

#include "OtherTrendsPlugin.moc"
