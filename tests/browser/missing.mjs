// What a test does when a tool it needs is not installed: on a developer's machine it
// reports itself skipped (exit status 77, which ctest shows as "Skipped"); under CI (CI set,
// and not to "false" or "0") the tool is required and its absence fails the test.
export function missing(message) {
  const ci = process.env.CI ?? '';
  if (ci !== '' && ci !== 'false' && ci !== '0') {
    console.log(`FAILED: ${message}; CI is set, so it is required`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${message}`);
  process.exit(77);
}
