#include "assembly/source.h"

#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

namespace {

constexpr std::string_view kMotionMembers[] = {"prop",  "group",  "command", "target_code",  "position",
                                               "words", "settle", "mode",    "invert_report"};

Object tagged(SourceKind kind, size_t members) {
  Object o;
  o.reserve(members + 1);
  o.append_new("kind", Value(source_kind_name(kind)));
  return o;
}

Result<Source, std::string> read_dp(const RecordReader& r) {
  DpSource s;
  s.plan = KESVO_TRY(r.index("plan"));
  const Value* role = KESVO_TRY(r.required("role"));
  s.role = KESVO_TRY(in_member("role", role_from_json(*role)));
  s.trigger = KESVO_TRY(r.boolean("trigger"));
  s.send = *KESVO_TRY(r.required("send"));
  return Source(std::move(s));
}

Result<Source, std::string> read_motion(const RecordReader& r) {
  // The motion reader lets nullable members be absent; a source is read
  // strictly, like every other record of a binding.
  for (std::string_view name : kMotionMembers) KESVO_CHECK(r.required(name));
  MotionDesc d = KESVO_TRY(read_motion_desc(r.json()));
  return Source(MotionSource{std::move(d)});
}

}  // namespace

SourceKind source_kind(const Source& source) { return static_cast<SourceKind>(source.index()); }

std::string_view source_kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Layout: return "layout";
    case SourceKind::Dp: return "dp";
    case SourceKind::Machine: return "machine";
    case SourceKind::Motion: return "motion";
  }
  return "layout";
}

std::optional<uint64_t> source_plan(const Source& source) {
  if (const auto* l = std::get_if<LayoutSource>(&source)) return l->plan;
  if (const auto* d = std::get_if<DpSource>(&source)) return d->plan;
  return std::nullopt;
}

Value source_to_json(const Source& source) {
  switch (source_kind(source)) {
    case SourceKind::Layout: {
      const LayoutSource& s = std::get<LayoutSource>(source);
      Object o = tagged(SourceKind::Layout, 2);
      o.append_new("plan", Value(s.plan));
      o.append_new("row", Value(s.row));
      return Value(std::move(o));
    }
    case SourceKind::Dp: {
      const DpSource& s = std::get<DpSource>(source);
      Object o = tagged(SourceKind::Dp, 4);
      o.append_new("plan", Value(s.plan));
      o.append_new("role", role_to_json(s.role));
      o.append_new("trigger", Value(s.trigger));
      o.append_new("send", s.send);
      return Value(std::move(o));
    }
    case SourceKind::Machine: {
      Object o = tagged(SourceKind::Machine, 1);
      o.append_new("index", Value(std::get<MachineSource>(source).index));
      return Value(std::move(o));
    }
    case SourceKind::Motion: {
      Object o = tagged(SourceKind::Motion, std::size(kMotionMembers));
      append_motion_desc(o, std::get<MotionSource>(source).motion);
      return Value(std::move(o));
    }
  }
  return Value();
}

Result<Source, std::string> source_from_json(const Value& json) {
  RecordReader r(json, "a source object");
  if (!r.ok()) return fail_msg(r.error());
  const std::string kind = KESVO_TRY(r.string("kind"));
  if (kind == "layout") {
    LayoutSource s;
    s.plan = KESVO_TRY(r.index("plan"));
    s.row = KESVO_TRY(r.index("row"));
    return Source(s);
  }
  if (kind == "dp") return read_dp(r);
  if (kind == "machine") {
    MachineSource s;
    s.index = KESVO_TRY(r.index("index"));
    return Source(s);
  }
  if (kind == "motion") return read_motion(r);
  return fail_msg("kind: unknown source kind " + json_quoted(kind));
}

}  // namespace kesvo
