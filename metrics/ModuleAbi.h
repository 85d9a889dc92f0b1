#ifndef KORVEL_METRICS_MODULE_ABI_H
#define KORVEL_METRICS_MODULE_ABI_H
/* What the programs and the metrics module (korvel-metrics.so) exchange: plain C types and
 * callbacks only. The program without a window carries a C++ runtime of its own, linked in; the
 * module uses the system's shared one, with prometheus-cpp and civetweb. No C++ object, exception
 * or allocation that one side must free goes across: text goes through callbacks that copy it,
 * and every call returns before the other side's memory may change. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a struct below or the meaning of a call changes: a module of another version
 * is refused rather than called. */
#define KORVEL_METRICS_ABI_VERSION 2u
/* The one symbol the module exports: the table of its calls for this version, NULL for a version
 * it does not speak. */
#define KORVEL_METRICS_ENTRY "korvel_metrics_module"

#define KORVEL_METRICS_FRAME_KINDS 11
#define KORVEL_METRICS_REPLY_KINDS 6
/* At most this many video adapters have readings in a snapshot: the series stay bounded. */
#define KORVEL_METRICS_GPU_ADAPTERS 16

/* Text: `size` bytes at `text`, valid only during the call (no terminating zero is promised). */
typedef void (*korvel_metrics_text_fn)(void* context, const char* text, size_t size);

/* One census adapter's readings. */
struct korvel_metrics_gpu {
  int index;        /* in the census */
  const char* name; /* the census's display name */
  int has_utilization;
  double utilization; /* 0..1, when has_utilization */
  int has_temperature;
  double temperature; /* degrees Celsius, when has_temperature */
};

/* The program's state at one moment. Its strings are zero-terminated and belong to whoever
 * filled it: valid only while the call that hands the struct over runs. */
struct korvel_metrics_snapshot {
  const char* version;
  double start_time; /* Unix seconds */

  int linked;
  const char* product;
  const char* firmware; /* "" until the device's settings reply came */

  uint64_t heartbeats;
  double last_heartbeat; /* Unix seconds; 0 before the first */
  uint64_t frames_written[KORVEL_METRICS_FRAME_KINDS];
  uint64_t reports_received[KORVEL_METRICS_REPLY_KINDS];

  int resets;
  int has_newest_reset;
  double newest_reset; /* Unix seconds, when has_newest_reset */

  int adapters_now;
  int adapters_stored;

  int countdown_running;
  double countdown_left; /* seconds */

  uint64_t reboot_requests;
  uint64_t reboot_refusals;

  int has_echo_round_trip;
  double echo_round_trip; /* seconds, when has_echo_round_trip */
  uint64_t echoes;
  uint64_t echo_failures;
  const char* probe_host; /* "" unless the user allowed it and the probe runs */

  int gpu_count; /* the entries of `gpus` in use, at most KORVEL_METRICS_GPU_ADAPTERS */
  struct korvel_metrics_gpu gpus[KORVEL_METRICS_GPU_ADAPTERS];
  int low_load_rule; /* 0 off, 1 on and waiting, 2 counting */
  int hot_rule;      /* the same for the overheating rule */
};

/* Hands the struct to `receive` (with `sink`) and returns; called by the module's threads at each
 * scrape. Returns 0 when it did, nonzero when it had no snapshot to give. */
typedef void (*korvel_metrics_receive_fn)(void* sink, const struct korvel_metrics_snapshot* snapshot);
typedef int (*korvel_metrics_snapshot_fn)(void* context, korvel_metrics_receive_fn receive, void* sink);

struct korvel_metrics_listen_request {
  const char* listening_ports; /* civetweb's form: host:port, [v6]:port */
  const char* host;            /* the numeric host alone, as listened on */
  int port;                    /* 0 lets the system choose */
  int ipv6;
  int request_timeout_ms;
  korvel_metrics_snapshot_fn snapshot; /* called from the listener's threads until it is stopped */
  void* context;
};

struct korvel_metrics_listener; /* the module's own */

struct korvel_metrics_api {
  uint32_t abi_version; /* KORVEL_METRICS_ABI_VERSION */
  uint32_t size;        /* sizeof(struct korvel_metrics_api) */

  /* The text exposition of `snapshot`, handed to `write` (once, whole). Returns 0, or nonzero
   * with the reason handed to `write` instead. */
  int (*exposition)(const struct korvel_metrics_snapshot* snapshot, korvel_metrics_text_fn write, void* context);

  /* Starts listening; NULL with the reason handed to `error` when it cannot. */
  struct korvel_metrics_listener* (*listen)(const struct korvel_metrics_listen_request* request,
                                            korvel_metrics_text_fn error, void* error_context);
  /* The port listened on (the one the system chose for port 0). */
  int (*port)(const struct korvel_metrics_listener* listener);
  /* Stops listening; no call of the request's snapshot callback runs or starts after it returned. */
  void (*stop)(struct korvel_metrics_listener* listener);
};

typedef const struct korvel_metrics_api* (*korvel_metrics_entry_fn)(uint32_t abi_version);

#ifdef __cplusplus
}
#endif
#endif
