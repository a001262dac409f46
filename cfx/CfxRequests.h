// The answers of the station's MES request endpoint: a request's JSON envelope in, its
// response's envelope out, with the request's RequestID, the station's handle as Source and the
// request's Source as Target. Every response carries the CFX RequestResult (Success, or Failed
// with a message):
//   CFX.AreYouThereRequest                      AreYouThereResponse: the handle and where to ask
//   CFX.GetEndpointInformationRequest           the handle, vendor, model, software version and
//                                               the number of heads (as stages)
//   CFX.Production.GetActiveRecipeRequest       the open work order's profile, its SHA-256 as the
//                                               revision; Failed while no order is open
//   CFX.Production.LockStationRequest           lock / unlock the station (also taken under the
//   CFX.Production.UnlockStationRequest         CFX.ResourcePerformance namespace)
//   anything else                               CFX.NotSupportedResponse
#pragma once

#include "cfx/CfxStation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct CfxEndpointIdentity
{
    QString handle;
    QString requestUri;        // amqp://host:port, as callers reach the endpoint
    QString vendor;
    QString model;
    QString softwareVersion;
};

class CfxRequests
{
public:
    CfxRequests(const CfxEndpointIdentity &identity, const CfxStation &station);

    // The response's envelope, compact JSON in UTF-8, to a request's envelope.
    QByteArray answer(const QByteArray &requestJson) const;
    // The response's message name.
    static QString responseNameOf(const QString &requestName);

private:
    QJsonObject answerBody(const QString &name, const QJsonObject &body) const;
    QJsonObject endpointInformation() const;
    QJsonObject activeRecipe() const;
    QJsonObject lock(const QString &name, const QJsonObject &body) const;

    const CfxEndpointIdentity identity;
    const CfxStation station;
};
