#include "kf/login_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <array>
#include <utility>

#include "kf/login_errors.h"

namespace kf {
namespace {

template <typename Value, std::size_t N>
using Names = std::array<std::pair<Value, const char*>, N>;

constexpr Names<TLoginStep, 2> kSteps{
    {{TLoginStep::UserName, "username"}, {TLoginStep::Password, "password"}}};
constexpr Names<TLoginSeen, 3> kSeen{{{TLoginSeen::Invalid, "invalid"},
                                      {TLoginSeen::ShownAgain, "shown-again"},
                                      {TLoginSeen::NoForm, "no-form"}}};

template <typename Value, std::size_t N>
const char* NameOf(const Names<Value, N>& names, Value value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return "";
}

template <typename Value, std::size_t N>
Value ValueOf(const Names<Value, N>& names, const QString& name) {
    for (const auto& [v, n] : names)
        if (name == QLatin1String(n)) return v;
    throw ELoginBadField();
}

QJsonObject ObjectOf(std::string_view json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) throw ELoginNotJson();
    return document.object();
}

// The object has exactly these fields, each a string.
void ExpectFields(const QJsonObject& object, const QStringList& names) {
    if (object.size() != names.size()) throw ELoginBadField();
    for (const QString& name : names)
        if (!object.value(name).isString()) throw ELoginBadField();
}

std::string Text(const QJsonObject& object, const char* name) {
    return object.value(QLatin1String(name)).toString().toStdString();
}

QString Type(const QJsonObject& object) {
    if (!object.value("type").isString()) throw ELoginUnknownType();
    return object.value("type").toString();
}

std::string Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

TLoginRequest ParseLoginRequest(std::string_view json) {
    const QJsonObject object = ObjectOf(json);
    const QString type = Type(object);
    if (type == "ask") {
        ExpectFields(object, {"type", "step", "origin"});
        return TLoginAsk{ValueOf(kSteps, object.value("step").toString()), Text(object, "origin")};
    }
    if (type == "report") {
        ExpectFields(object, {"type", "event", "origin", "message"});
        return TLoginReport{ValueOf(kSeen, object.value("event").toString()),
                            Text(object, "origin"), Text(object, "message")};
    }
    if (type == "hello") {
        ExpectFields(object, {"type"});
        return TLoginHello{};
    }
    throw ELoginUnknownType();
}

TLoginFill ParseLoginFill(std::string_view json) {
    const QJsonObject object = ObjectOf(json);
    if (Type(object) != "fill") throw ELoginUnknownType();
    ExpectFields(object, {"type", "step", "value"});
    return TLoginFill{ValueOf(kSteps, object.value("step").toString()), Text(object, "value")};
}

std::string LoginRequestJson(const TLoginRequest& request) {
    if (const auto* ask = std::get_if<TLoginAsk>(&request)) {
        return Json({{"type", "ask"},
                     {"step", NameOf(kSteps, ask->step)},
                     {"origin", QString::fromStdString(ask->origin)}});
    }
    if (std::holds_alternative<TLoginHello>(request)) return Json({{"type", "hello"}});
    const auto& report = std::get<TLoginReport>(request);
    return Json({{"type", "report"},
                 {"event", NameOf(kSeen, report.seen)},
                 {"origin", QString::fromStdString(report.origin)},
                 {"message", QString::fromStdString(report.message)}});
}

std::string LoginFillJson(const TLoginFill& fill) {
    return Json({{"type", "fill"},
                 {"step", NameOf(kSteps, fill.step)},
                 {"value", QString::fromStdString(fill.value)}});
}

}  // namespace kf
