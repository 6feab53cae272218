/*
 * Builds the feedback address from a configured base and hands out the community address with only
 * its outer spaces trimmed.
 */
#include "Distribution/AboutLinks.hpp"

#include "TessaruneVersion.hpp"

#include <QUrl>
#include <QUrlQuery>

namespace tessarune::AboutLinks {

QString feedbackURL(const QString& base) {
    QUrl url(base.trimmed(), QUrl::StrictMode);
    // A base without a scheme counts as relative, so a bare host name gives an empty result.
    if (base.trimmed().isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return {};
    }
    // Path, query and fragment of the base are replaced; its scheme, host and port stay.
    url.setPath(QStringLiteral("/voice"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("Tessarune"));
    url.setQuery(query);
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

QString feedbackURL() {
    return feedbackURL(QString::fromUtf8(TESSARUNE_FEEDBACK_BASE_URL));
}

QString communityURL() {
    return QString::fromUtf8(TESSARUNE_COMMUNITY_URL).trimmed();
}

} // namespace tessarune::AboutLinks
