#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "DailyChallenge.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace qob {

// Asks the game's website for the day's challenge (GET /qob/challenge) without holding
// the window up. The answer, or the reason there is none in words for the player, comes
// back through the callback, on the window's thread.
class ChallengeFetch : public QObject {
    Q_OBJECT

  public:
    static constexpr int kTimeoutMs = 10000;

    using Done =
        std::function<void(std::optional<DailyChallenge> challenge, const QString& problem)>;

    explicit ChallengeFetch(QObject* parent = nullptr);
    ~ChallengeFetch() override;

    // siteUrl: the website's base address, without a trailing "/". A newer fetch replaces
    // one still on its way, whose callback is then never called.
    void fetch(const QString& siteUrl, Done done);
    bool busy() const { return !m_reply.isNull(); }

  private:
    void finished(QNetworkReply* reply, const Done& done);
    // Drops the reply on its way, if any, without a word to its callback.
    void cancel();

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

}  // namespace qob
