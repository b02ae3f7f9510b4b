/*
 * Fetches the day's challenge with one GET at a time. fetch first cancels any reply still on its
 * way, then sends the request with a transfer timeout and keeps the reply in m_reply until it
 * finishes. The finished handler clears m_reply before calling finished. finished turns a failed
 * connection, a non-200 status or an unusable answer into a message for the player, and a usable
 * date and seed into a DailyChallenge. cancel disconnects an old reply before aborting it, so
 * neither its handler nor its callback ever runs.
 */
#include "ChallengeFetch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace qob {

namespace {

// The answer is one short line of JSON; a website that sends more is not the game's.
constexpr qint64 kAnswerLimit = 16 * 1024;

}  // namespace

ChallengeFetch::ChallengeFetch(QObject* parent) : QObject(parent) {}

ChallengeFetch::~ChallengeFetch() {
    cancel();
}

void ChallengeFetch::cancel() {
    if (!m_reply) return;
    QNetworkReply* old = m_reply;
    m_reply.clear();
    // Aborted, a reply says it has finished: nobody is to hear it now.
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void ChallengeFetch::fetch(const QString& siteUrl, Done done) {
    cancel();
    // The manager is made on the first fetch, owned by this object, and reused by every later
    // fetch.
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(siteUrl + QStringLiteral("/qob/challenge")));
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Once more than kAnswerLimit bytes have arrived, the reply is aborted and then ends
        // through the finished handler like any other failure.
        if (received > kAnswerLimit) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        // m_reply is cleared before the callback runs, so busy() is already false inside it.
        m_reply.clear();
        reply->deleteLater();
        finished(reply, done);
    });
}

void ChallengeFetch::finished(QNetworkReply* reply, const Done& done) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came at all. A reply with an HTTP error status goes on, so
    // that the body's "error" text can be read.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        done(std::nullopt,
             QStringLiteral("没能从游戏网站取得今天的挑战：%1").arg(reply->errorString()));
        return;
    }
    // At most kAnswerLimit bytes are read. A body that is not a JSON object gives an empty object,
    // whose fields then read as empty strings.
    const QJsonObject answer = QJsonDocument::fromJson(reply->read(kAnswerLimit)).object();
    if (status != 200) {
        const QString reason = answer.value(QStringLiteral("error")).toString();
        done(std::nullopt,
             QStringLiteral("游戏网站没有给出今天的挑战（%1）。")
                 .arg(reason.isEmpty() ? QStringLiteral("状态 %1").arg(status) : reason.left(200)));
        return;
    }
    std::optional<DailyChallenge> challenge =
        DailyChallenge::from(answer.value(QStringLiteral("date")).toString().toStdString(),
                             answer.value(QStringLiteral("seed")).toString().toStdString());
    // No challenge comes back when DailyChallenge::from gives nothing for the date and seed read
    // above.
    if (!challenge) {
        done(std::nullopt, QStringLiteral("游戏网站的回答里没有可以玩的每日挑战。"));
        return;
    }
    done(std::move(challenge), {});
}

}  // namespace qob
