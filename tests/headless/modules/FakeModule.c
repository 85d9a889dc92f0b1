/* Libraries that load but are no metrics module of this program: with no entry at all, or with
 * the entry of a module that speaks another version (it refuses the program's). */
#include <stddef.h>
#include <stdint.h>

#ifdef KORVEL_FAKE_ENTRY
const void* korvel_metrics_module(uint32_t abi_version);
const void* korvel_metrics_module(uint32_t abi_version) {
  (void)abi_version;
  return NULL;
}
#else
int korvel_not_metrics(void);
int korvel_not_metrics(void) { return 0; }
#endif
