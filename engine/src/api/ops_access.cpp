// Property command checking: the "check" operation.
#include "access/check.h"
#include "api/ops.h"
#include "api/request.h"

namespace kesvo {

Result<Value> op_check(OpCall& call) {
  const Value& req = call.request;
  const CommandCheck check =
      check_command(req_member(req, "descriptor"), req_member(req, "state"), req_string(req, "prop"),
                    req_member(req, "value"));
  Object out;
  // Exactly one of two shapes is answered: {"accept": value} when the command is accepted, or the
  // rejection's code name under "reject" with its reason under "reason"; rejection is read only on
  // that branch.
  if (check.accepted()) {
    out.append_new("accept", check.value);
  } else {
    out.reserve(2);
    out.append_new("reject", Value(reject_code_name(check.rejection->code)));
    out.append_new("reason", Value(check.rejection->reason));
  }
  return Value(std::move(out));
}

}  // namespace kesvo
