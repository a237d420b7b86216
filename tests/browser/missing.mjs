// What a test does when a tool it needs is not installed: on a developer's machine it
// reports itself skipped (exit status 77, which ctest shows as "Skipped"); under CI the tool
// is required and its absence fails the test. The one rule for CI, which missing.sh keeps
// for the shell harnesses: CI set and not empty, "0" or "false". .ci/run sets CI=true.
const underCI = (value = process.env.CI) =>
  value !== undefined && value !== '' && value !== 'false' && value !== '0';

export function missing(message) {
  if (underCI()) {
    console.log(`FAILED: ${message}; CI is set, so it is required`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${message}`);
  process.exit(77);
}
