/*
 * Answers CFX requests that arrive as JSON envelopes with one compact JSON response envelope.
 * answer() parses the request, maps its MessageName to a response name through responseNameOf, and
 * either builds a CFX.NotSupportedResponse carrying a failed RequestResult or hands the
 * MessageBody to answerBody. answerBody then dispatches to endpoint information, the active
 * recipe, lock or unlock, or the AreYouThere reply. Station facts come through station's optional
 * callbacks (headCount, activeRecipe, lock, unlock). When a callback is absent, the answer has
 * zero heads, reports a failed recipe lookup or reports a failed lock.
 */
#include "cfx/CfxRequests.h"

#include "cfx/CfxMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {
const QString areYouThereRequest = QStringLiteral("CFX.AreYouThereRequest");
const QString endpointInformationRequest = QStringLiteral("CFX.GetEndpointInformationRequest");
const QString activeRecipeRequest = QStringLiteral("CFX.Production.GetActiveRecipeRequest");
const QString notSupported = QStringLiteral("CFX.NotSupportedResponse");
// Locking is a request of the Production topic; it is taken under ResourcePerformance too.
const QStringList lockTopics{QStringLiteral("CFX.Production."), QStringLiteral("CFX.ResourcePerformance.")};
// The LockReason values, in their order, for a reason sent as a number.
const QStringList lockReasons{QStringLiteral("QualityIssue"), QStringLiteral("PreventativeMaintenance"),
                              QStringLiteral("UnscheduledMaintenance"), QStringLiteral("GeneralLock")};

// Translates under the fixed context "CfxRequests", since these helpers belong to no QObject.
QString tr(const char *text)
{
    return QCoreApplication::translate("CfxRequests", text);
}

// Matches only a whole name, a lock topic followed by which, as in
// "CFX.ResourcePerformance.LockStationRequest"; "CFX.LockStationRequest" gives false.
bool isLockRequest(const QString &name, const QString &which)
{
    for (const QString &topic : lockTopics)
        if (name == topic + which)
            return true;
    return false;
}

// The $type is the message name with ", CFX" appended, e.g. "CFX.NotSupportedResponse, CFX".
QJsonObject body(const QString &name)
{
    return QJsonObject{{QStringLiteral("$type"), name + QStringLiteral(", CFX")}};
}

// An empty failure gives Success, code 0 and a null Message; any text gives Failed, code 1 and
// that text as Message.
QJsonObject result(const QString &failure = QString())
{
    return QJsonObject{{QStringLiteral("Result"), failure.isEmpty() ? QStringLiteral("Success") : QStringLiteral("Failed")},
                       {QStringLiteral("ResultCode"), failure.isEmpty() ? 0 : 1},
                       {QStringLiteral("Message"), failure.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(failure)}};
}

// An empty string is sent as JSON null, not as "".
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The reason of a lock as words: CFX's LockReason (its name, or its number), with who asked.
QString lockReasonOf(const QJsonObject &request)
{
    const QJsonValue reason = request.value(QStringLiteral("Reason"));
    QString text = reason.toString();
    // A numeric Reason indexes lockReasons, so 1 gives "PreventativeMaintenance" and 7, outside
    // the list, gives "7". A string Reason is used as it stands.
    if (reason.isDouble())
        text = lockReasons.value(reason.toInt(), QString::number(reason.toInt()));
    if (text.isEmpty())
        text = QStringLiteral("GeneralLock");
    const QJsonObject requestor = request.value(QStringLiteral("Requestor")).toObject();
    // LoginName is preferred and OperatorIdentifier is the fallback. With either, the result reads
    // like "QualityIssue (op7)"; with neither, only the reason remains.
    QString who = requestor.value(QStringLiteral("LoginName")).toString();
    if (who.isEmpty())
        who = requestor.value(QStringLiteral("OperatorIdentifier")).toString();
    return who.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, who);
}
}

CfxRequests::CfxRequests(const CfxEndpointIdentity &identity, const CfxStation &station)
    : identity(identity), station(station)
{
}

// Only the AreYouThere, endpoint information, active recipe, lock and unlock requests are known.
// For these the 7-character "Request" suffix is cut and "Response" is appended, e.g.
// "CFX.Production.GetActiveRecipeRequest" becomes "CFX.Production.GetActiveRecipeResponse". Every
// other name maps to CFX.NotSupportedResponse.
QString CfxRequests::responseNameOf(const QString &requestName)
{
    const bool known = requestName == areYouThereRequest || requestName == endpointInformationRequest || requestName == activeRecipeRequest
                       || isLockRequest(requestName, QStringLiteral("LockStationRequest"))
                       || isLockRequest(requestName, QStringLiteral("UnlockStationRequest"));
    if (!known)
        return notSupported;
    return requestName.left(requestName.size() - int(qstrlen("Request"))) + QStringLiteral("Response");
}

QByteArray CfxRequests::answer(const QByteArray &requestJson) const
{
    QJsonParseError error {};
    // Unparsable JSON, or a top level that is not an object, leaves request empty, so name is
    // empty and the request is answered as not supported.
    const QJsonObject request = QJsonDocument::fromJson(requestJson, &error).object();
    const QString name = request.value(QStringLiteral("MessageName")).toString();
    const QString responseName = responseNameOf(name);
    QJsonObject responseBody;
    if (responseName == notSupported) {
        responseBody = body(notSupported);
        // The message tells apart a request that is no envelope (a parse error or no MessageName)
        // from a well-formed but unknown request.
        const QString why = error.error != QJsonParseError::NoError || name.isEmpty()
                                ? tr("The request is not a CFX envelope.")
                                : tr("%1 is not supported by this station.").arg(name);
        responseBody.insert(QStringLiteral("RequestResult"), result(why));
    } else {
        responseBody = answerBody(name, request.value(QStringLiteral("MessageBody")).toObject());
    }
    // Target and RequestID echo the request's Source and RequestID, null when absent or empty, so
    // the requester can pair the reply. UniqueID is new for every answer.
    const QJsonObject envelope{
        {QStringLiteral("MessageName"), responseName},
        {QStringLiteral("Version"), QLatin1String(CfxMessages::version())},
        {QStringLiteral("TimeStamp"), CfxMessages::timeStamp(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("UniqueID"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("Source"), identity.handle},
        {QStringLiteral("Target"), textOrNull(request.value(QStringLiteral("Source")).toString())},
        {QStringLiteral("RequestID"), textOrNull(request.value(QStringLiteral("RequestID")).toString())},
        {QStringLiteral("MessageBody"), responseBody}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

QJsonObject CfxRequests::answerBody(const QString &name, const QJsonObject &request) const
{
    if (name == endpointInformationRequest)
        return endpointInformation();
    if (name == activeRecipeRequest)
        return activeRecipe();
    // Only known names reach here, so anything other than the three plain requests is a lock or
    // unlock request.
    if (name != areYouThereRequest)
        return lock(name, request);
    QJsonObject response = body(responseNameOf(name));
    response.insert(QStringLiteral("Result"), result());
    response.insert(QStringLiteral("CFXHandle"), identity.handle);
    response.insert(QStringLiteral("RequestNetworkUri"), identity.requestUri);
    response.insert(QStringLiteral("RequestTargetAddress"), identity.handle);
    return response;
}

// The heads are the station's stages: each works on its own unit.
QJsonObject CfxRequests::endpointInformation() const
{
    // Without a headCount callback there are zero heads and Stages is empty.
    const int heads = station.headCount ? station.headCount() : 0;
    QJsonArray stages;
    // Stages are numbered from 1: two heads give HEAD-1 and HEAD-2.
    for (int head = 1; head <= heads; ++head)
        stages.append(QJsonObject{{QStringLiteral("Stage"),
                                   QJsonObject{{QStringLiteral("StageSequence"), head},
                                               {QStringLiteral("StageName"), QStringLiteral("HEAD-%1").arg(head)},
                                               {QStringLiteral("StageType"), QStringLiteral("Work")}}}});
    // The serial is everything from the handle's third dot-separated field on: "a.b.c.d" gives
    // "c.d". A handle with fewer than three fields gives an empty string, sent as null.
    const QString serial = identity.handle.section(QLatin1Char('.'), 2);
    const QJsonObject information{{QStringLiteral("CFXHandle"), identity.handle},
                                  {QStringLiteral("CFXVersion"), QLatin1String(CfxMessages::version())},
                                  {QStringLiteral("RequestNetworkUri"), identity.requestUri},
                                  {QStringLiteral("RequestTargetAddress"), identity.handle},
                                  {QStringLiteral("UniqueIdentifier"), identity.handle},
                                  {QStringLiteral("FriendlyName"), identity.handle},
                                  {QStringLiteral("Vendor"), identity.vendor},
                                  {QStringLiteral("ModelNumber"), identity.model},
                                  {QStringLiteral("SerialNumber"), textOrNull(serial)},
                                  {QStringLiteral("SoftwareVersion"), identity.softwareVersion},
                                  {QStringLiteral("NumberOfLanes"), 1},
                                  {QStringLiteral("NumberOfHeads"), heads},
                                  {QStringLiteral("Stages"), stages},
                                  {QStringLiteral("SupportedTopics"), QJsonArray()}};
    QJsonObject response = body(responseNameOf(endpointInformationRequest));
    response.insert(QStringLiteral("Result"), result());
    response.insert(QStringLiteral("EndpointInformation"), information);
    return response;
}

QJsonObject CfxRequests::activeRecipe() const
{
    CfxRecipe recipe;
    // The recipe counts as open only when the callback exists and returns true. Otherwise the
    // result is Failed and the name and revision are null.
    const bool open = station.activeRecipe && station.activeRecipe(&recipe);
    QJsonObject response = body(responseNameOf(activeRecipeRequest));
    response.insert(QStringLiteral("Result"), result(open ? QString() : tr("No work order is open at this station.")));
    response.insert(QStringLiteral("ActiveRecipeName"), open ? textOrNull(recipe.name) : QJsonValue(QJsonValue::Null));
    response.insert(QStringLiteral("ActiveRecipeRevision"),
                    open ? textOrNull(recipe.revision) : QJsonValue(QJsonValue::Null));
    return response;
}

QJsonObject CfxRequests::lock(const QString &name, const QJsonObject &request) const
{
    // Locking is decided by suffix; every other name reaching here is an unlock request. The
    // answer reports Failed only when the matching callback is missing; otherwise it reports
    // Success once the callback has been called.
    const bool locking = name.endsWith(QStringLiteral(".LockStationRequest"));
    QString failure;
    if (locking && station.lock)
        station.lock(lockReasonOf(request));
    else if (!locking && station.unlock)
        station.unlock();
    else
        failure = tr("This station cannot be locked.");
    QJsonObject response = body(responseNameOf(name));
    response.insert(QStringLiteral("Result"), result(failure));
    return response;
}
