// The line dashboard: reads the figures from this server's JSON endpoints for the period,
// station and model chosen, shows them, and reads them again every few seconds.
"use strict";

const pollMs = 5000;
let generation = 0;     // a newer choice makes the answers of older requests stale
let pollTimer = null;
let hoursChart = null;
let failuresChart = null;

function byId(id) { return document.getElementById(id); }

// The query of the current choice; the server counts the period back from now (and says so
// when it cannot read one given in the page's address).
function currentQuery() {
  const query = new URLSearchParams();
  query.set("period", byId("period").value);
  if (byId("station").value !== "")
    query.set("station", byId("station").value);
  if (byId("model").value !== "")
    query.set("model", byId("model").value);
  return query;
}

// The choice the page is loaded with, so a screen on the line can be bookmarked.
function takeChoiceFromAddress() {
  const address = new URLSearchParams(window.location.search);
  for (const name of ["period", "station", "model"]) {
    const value = address.get(name);
    if (value === null)
      continue;
    const select = byId(name);
    if (![...select.options].some(option => option.value === value))
      select.add(new Option(value, value));
    select.value = value;
  }
}

async function getJson(path, query) {
  const response = await fetch(query ? path + "?" + query.toString() : path, { cache: "no-store" });
  const body = await response.json();
  if (!response.ok)
    throw new Error(body.error || response.statusText);
  return body;
}

// Keeps the options of a selector in step with the record, and the choice made.
function fillSelect(select, entries, anyText) {
  const chosen = select.value;
  select.replaceChildren(new Option(anyText, ""));
  for (const entry of entries)
    select.add(new Option(entry.text, entry.value));
  if (chosen !== "" && ![...select.options].some(option => option.value === chosen))
    select.add(new Option(chosen, chosen));
  select.value = chosen;
}

function showChoices(stations, models) {
  fillSelect(byId("station"), stations.stations.map(name => ({ text: name, value: name })), "all stations");
  fillSelect(byId("model"), models.models.map(model => ({
    text: model.code < 0 ? "unknown" : model.code + " " + model.name, value: String(model.code) })), "all models");
}

function showSummary(summary) {
  byId("firstPassYield").textContent = summary.firstPassYieldText;
  byId("finalYield").textContent = summary.finalYieldText;
  for (const name of ["units", "passed", "notPassed", "runs", "runsPassed", "retried", "allRuns"])
    byId(name).textContent = String(summary[name]);
  byId("perHour").textContent = summary.runsPerHour.toFixed(1);
  const rows = byId("groups");
  rows.replaceChildren();
  for (const group of summary.groups) {
    const row = rows.insertRow();
    const cells = [group.station, group.modelCode === null ? "-" : group.modelCode + " " + group.modelName,
                   group.units, group.passed, group.runs, group.runsPassed, group.retried,
                   group.firstPassYieldText, group.finalYieldText];
    for (const text of cells)
      row.insertCell().textContent = String(text);
  }
}

// Times in 24-hour form, as the rest of the tool writes them, whatever the browser's locale.
function twoDigits(number) { return String(number).padStart(2, "0"); }

function clockText(time) {
  return twoDigits(time.getHours()) + ":" + twoDigits(time.getMinutes()) + ":" + twoDigits(time.getSeconds());
}

function hourLabel(iso) {
  const time = new Date(iso);
  return twoDigits(time.getMonth() + 1) + "-" + twoDigits(time.getDate()) + " " +
         twoDigits(time.getHours()) + ":" + twoDigits(time.getMinutes());
}

function showHours(hours) {
  const labels = hours.hours.map(hour => hourLabel(hour.hour));
  const runs = hours.hours.map(hour => hour.runs);
  const runsPassed = hours.hours.map(hour => hour.runsPassed);
  const runsPassedShare = hours.hours.map(hour => hour.runs > 0 ? 100 * hour.runsPassed / hour.runs : null);
  if (!hoursChart) {
    hoursChart = new Chart(byId("hoursChart"), {
      data: { labels: [], datasets: [
        { type: "bar", label: "program runs", data: [], backgroundColor: "#8fb3d9", yAxisID: "units" },
        { type: "bar", label: "runs passed", data: [], backgroundColor: "#3c8d5a", yAxisID: "units" },
        { type: "line", label: "runs passed %", data: [], borderColor: "#d9822b", yAxisID: "percent",
          spanGaps: true } ] },
      options: { animation: false, maintainAspectRatio: false,
        scales: { units: { type: "linear", position: "left", beginAtZero: true, ticks: { precision: 0 } },
                  percent: { type: "linear", position: "right", min: 0, max: 100, grid: { drawOnChartArea: false } } } }
    });
  }
  hoursChart.data.labels = labels;
  hoursChart.data.datasets[0].data = runs;
  hoursChart.data.datasets[1].data = runsPassed;
  hoursChart.data.datasets[2].data = runsPassedShare;
  hoursChart.update();
}

function showFailures(failures) {
  const total = failures.failed;
  let running = 0;
  const cumulative = failures.failures.map(failure => { running += failure.runs; return 100 * running / total; });
  if (!failuresChart) {
    failuresChart = new Chart(byId("failuresChart"), {
      data: { labels: [], datasets: [
        { type: "bar", label: "failed runs", data: [], backgroundColor: "#c0504d", yAxisID: "runs" },
        { type: "line", label: "cumulative %", data: [], borderColor: "#1d3b5a", yAxisID: "percent" } ] },
      options: { animation: false, maintainAspectRatio: false,
        scales: { runs: { type: "linear", position: "left", beginAtZero: true, ticks: { precision: 0 } },
                  percent: { type: "linear", position: "right", min: 0, max: 100, grid: { drawOnChartArea: false } } } }
    });
  }
  failuresChart.data.labels = failures.failures.map(failure => failure.reason);
  failuresChart.data.datasets[0].data = failures.failures.map(failure => failure.runs);
  failuresChart.data.datasets[1].data = cumulative;
  failuresChart.update();
}

function showStatus(text, isError) {
  byId("status").textContent = text;
  byId("status").className = isError ? "error" : "";
}

async function refresh() {
  const mine = ++generation;
  clearTimeout(pollTimer);
  const query = currentQuery();
  try {
    const [stations, models, summary, hours, failures] = await Promise.all([
      getJson("api/stations"), getJson("api/models"), getJson("api/summary", query),
      getJson("api/hours", query), getJson("api/failures", query)]);
    if (mine !== generation)
      return;
    showChoices(stations, models);
    showSummary(summary);
    showHours(hours);
    showFailures(failures);
    showStatus("updated " + clockText(new Date()) + (summary.notice ? " — " + summary.notice : ""), false);
    // What the page shows now, for whoever watches it (a test) to know the answer is in.
    document.body.dataset.loaded = "shown:" + query.toString().replace(/period=[^&]*&?/, "");
  } catch (error) {
    if (mine !== generation)
      return;
    showStatus("cannot read the figures: " + error.message, true);
  }
  if (mine === generation)
    pollTimer = setTimeout(refresh, pollMs);
}

document.addEventListener("DOMContentLoaded", () => {
  takeChoiceFromAddress();
  for (const id of ["period", "station", "model"])
    byId(id).addEventListener("change", refresh);
  refresh();
});
