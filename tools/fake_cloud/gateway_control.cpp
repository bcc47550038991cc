/*
 * Turns control calls into changes of the gateway or of stored records. gatewayControl matches the
 * action, reads its options from the body and calls the gateway, or hands a record change to
 * updateRecord. That function validates the changes, merges them into the shared CloudState and
 * only then pushes the delta, so a listener that reads the record back finds it already changed.
 */
#include "tools/fake_cloud/gateway_control.h"

#include <stdexcept>
#include <vector>

namespace vorlane::fake_cloud {

namespace gateway_control {
namespace {

// Tries the main account before the others. The pointer leads into state itself, so edits through
// it are stored; null means no match. The default of -1 keeps a record without an id from matching
// an id of 0 or more.
Json* creatorById(CloudState& state, qint64 id) {
  if (state.creator.value("id", qint64(-1)) == id) return &state.creator;
  for (auto& [uid, creator] : state.otherCreators) {
    if (creator.value("id", qint64(-1)) == id) return &creator;
  }
  return nullptr;
}

Json diffOf(const CloudCore& core, const Json& changes) {
  if (!changes.is_object() || changes.empty()) throw std::invalid_argument("changes must be a non-empty object");
  if (changes.contains("id")) throw std::invalid_argument("a record's id does not change");
  Json diff = changes;
  // The stamp goes into the diff itself, so the stored record and the pushed delta carry the same
  // time.
  if (!diff.contains("updated_at")) diff["updated_at"] = core.isoNow();
  return diff;
}

void followInAccounts(CloudState& state, qint64 workspaceId, const Json& diff) {
  auto follow = [&](Json& creator) {
    for (Json& base : creator["member_workspaces"]) {
      if (base.value("id", qint64(-1)) != workspaceId) continue;
      for (const auto& [key, value] : diff.items()) {
        // An entry keeps its own set of keys: given a diff of name and members, an entry with just
        // id and name takes the name alone.
        if (base.contains(key)) base[key] = value;
      }
    }
  };
  follow(state.creator);
  for (auto& [uid, creator] : state.otherCreators) follow(creator);
}

}  // namespace
}  // namespace gateway_control

Json updateRecord(CloudCore& core, EventGateway& gateway, const std::string& kind, qint64 id, const Json& changes) {
  CloudState& state = core.state;
  // Runs before any record is looked up or altered, so refused changes leave the state as it was.
  const Json diff = gateway_control::diffOf(core, changes);
  if (kind == "creator") {
    Json* creator = gateway_control::creatorById(state, id);
    if (!creator) throw std::out_of_range("no account with id " + std::to_string(id));
    mergeInto(*creator, diff);
    const int reached =
        gateway.push("creator-delta-update", Json{{"owner_id", id}, {"result_diff", diff}}, Json{{"owner_id", id}});
    return Json{{"reached", reached}, {"result_diff", diff}};
  }
  if (kind == "workspace") {
    Json* workspace = recordById(state.workspaces, id);
    if (!workspace) throw std::out_of_range("no workspace with id " + std::to_string(id));
    mergeInto(*workspace, diff);
    gateway_control::followInAccounts(state, id, diff);
    // Its members hear of it through their own filters, or through the workspace's.
    std::vector<Json> matches{Json{{"owner_id", (*workspace)["owner_id"]}, {"workspace_id", id}}};
    // The list is read after the merge, so a change to members already decides who is told.
    for (const Json& m : workspace->value("members", Json::array()))
      matches.push_back(Json{{"owner_id", m["id"]}, {"workspace_id", id}});
    const Json data = {{"owner_id", (*workspace)["owner_id"]}, {"workspace_id", id}, {"result_diff", diff}};
    const int reached = gateway.pushToAny("workspace-delta-update", data, matches);
    return Json{{"reached", reached}, {"result_diff", diff}};
  }
  throw std::invalid_argument("kind must be creator or workspace");
}

std::optional<StreamOpening> streamOpeningNamed(const std::string& name) {
  if (name == "normal") return StreamOpening::Normal;
  if (name == "stall") return StreamOpening::Stall;
  if (name == "end") return StreamOpening::End;
  if (name == "reset") return StreamOpening::Reset;
  if (name == "heartbeat-then-reset") return StreamOpening::HeartbeatThenReset;
  return std::nullopt;
}

std::optional<HttpResponse> gatewayControl(CloudCore& core, EventGateway& gateway, const QString& action,
                                           const Json& body) {
  const auto ok = [](Json extra = Json::object()) {
    Json answer = {{"ok", true}};
    // {"reset": 2} is answered as {"ok": true, "reset": 2}.
    answer.update(extra);
    return HttpResponse::json(200, answer);
  };
  const auto bad = [](const std::string& why) { return HttpResponse::json(400, Json{{"error", why}}); };
  if (action == QLatin1String("event-streams/next")) {
    const auto opening = streamOpeningNamed(body.value("behaviour", std::string()));
    if (!opening) return bad("behaviour must be normal, stall, end, reset or heartbeat-then-reset");
    gateway.setOpening(*opening, body.value("count", 1));
    return ok();
  }
  // The comma operator runs the gateway call first and then returns the answer.
  if (action == QLatin1String("event-streams/end")) return gateway.cutAll(), ok();
  if (action == QLatin1String("event-streams/reset")) return gateway.resetAll(), ok();
  if (action == QLatin1String("event-streams/reset-held")) return ok(Json{{"reset", gateway.resetHeld()}});
  if (action == QLatin1String("event-streams/raw")) {
    // base64 wins when both are given. It can carry bytes that a JSON string cannot, such as
    // broken UTF-8.
    if (body.contains("base64")) {
      gateway.writeRaw(QByteArray::fromBase64(QByteArray::fromStdString(body["base64"].get<std::string>())));
    } else if (body.contains("text")) {
      gateway.writeRaw(QByteArray::fromStdString(body["text"].get<std::string>()));
    } else {
      return bad("give text or base64");
    }
    return ok();
  }
  if (action == QLatin1String("event-streams/framing")) {
    // Starts from a fresh value on each call, so an option left out returns to its default instead
    // of keeping the last setting. A bad line_end returns before setFraming and changes nothing.
    StreamFraming framing;
    const std::string lineEnd = body.value("line_end", std::string("lf"));
    if (lineEnd == "crlf") {
      framing.lineEnd = "\r\n";
    } else if (lineEnd == "cr") {
      framing.lineEnd = "\r";
    } else if (lineEnd != "lf") {
      return bad("line_end must be lf, crlf or cr");
    }
    framing.byteWrites = body.value("byte_writes", false);
    gateway.setFraming(framing);
    return ok();
  }
  if (action == QLatin1String("event-streams/heartbeat-interval")) {
    gateway.setHeartbeatInterval(body.at("ms").get<int>());
    return ok();
  }
  if (action == QLatin1String("records/update")) {
    // Only an unknown record becomes a 404. std::invalid_argument passes on to the caller, and so
    // does the error for a missing key, since the JSON library's out_of_range does not derive from
    // the std one.
    try {
      return ok(updateRecord(core, gateway, body.at("kind").get<std::string>(), body.at("id").get<qint64>(),
                             body.at("changes")));
    } catch (const std::out_of_range& e) {
      return HttpResponse::json(404, Json{{"error", e.what()}});
    }
  }
  return std::nullopt;
}

}  // namespace vorlane::fake_cloud
